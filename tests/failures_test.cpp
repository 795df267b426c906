// The failures a test injects stand for the error numbers it asks for, on
// every system: a fault sweep means the same run on each.
#include "platform/failures.h"

#include <gtest/gtest.h>

#include "base/error_numbers.h"

namespace qvsum {
namespace {

TEST(FailuresTest, AFailureForAnErrorNumberMapsBackToIt) {
  int found = 0;
  for (int number : error::kAllErrorNumbers) {
    std::int64_t failure = failureForErrorNumber(number);
    if (failure == 0) continue;  // no system call here fails so
    ++found;
    EXPECT_LT(failure, 0) << number;
    EXPECT_EQ(errorNumberForFailure(failure), number);
  }
  EXPECT_GT(found, 0);
  EXPECT_EQ(failureForErrorNumber(0), 0);
}

// What the file services of every system can refuse with, so that the
// sweeps that inject them run everywhere.
TEST(FailuresTest, EverySystemHasTheFileServicesRefusals) {
  for (int number : {error::kFileNotFound, error::kPathNotFound, error::kAccessDenied, error::kWriteProtected,
                     error::kTooManyFiles, error::kOutOfMemory, error::kDiskFull, error::kMediaError,
                     error::kDeviceUnavailable, error::kNotSameDevice}) {
    EXPECT_NE(failureForErrorNumber(number), 0) << number;
  }
  EXPECT_TRUE(isMissingFile(failureForErrorNumber(error::kFileNotFound)));
  EXPECT_EQ(errorNumberForFailure(diskFullFailure()), error::kDiskFull);
}

}  // namespace
}  // namespace qvsum
