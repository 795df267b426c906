// The fault injector itself: a rule set again after one has tripped starts
// afresh.
#include "support/faulty_os.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/native_os.h"
#include "support/temp_dir.h"

namespace qvsum::testing {
namespace {

TEST(FaultyOs, APersistentRuleSetAgainWaitsForItsCall) {
  TempDir folder;
  testing::NativeOs real;
  FaultyOs os(real);
  FileStatus status;
  os.failCallOf(OsCall::PathStatus, 1, EIO, true);
  EXPECT_EQ(os.pathStatus(folder.path(), status), -EIO);
  EXPECT_EQ(os.pathStatus(folder.path(), status), -EIO);
  os.failCallOf(OsCall::PathStatus, 5, EIO, true);  // the 5th of the kind so far
  EXPECT_EQ(os.pathStatus(folder.path(), status), 0);
  EXPECT_EQ(os.pathStatus(folder.path(), status), 0);
  EXPECT_EQ(os.pathStatus(folder.path(), status), -EIO);
  EXPECT_EQ(os.pathStatus(folder.path(), status), -EIO);
}

}  // namespace
}  // namespace qvsum::testing
