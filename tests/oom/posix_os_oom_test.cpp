// The POSIX file services when memory runs out in the middle of a call.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "open_descriptors.h"
#include "platform/port.h"
#include "support/temp_dir.h"
#include "support/native_os.h"

namespace qvsum {
namespace {

namespace allocations = testing::allocations;

TEST(PosixOsOutOfMemoryTest, ListingThatRunsOutOfMemoryClosesTheFolder) {
  testing::TempDir folder;
  // The names exceed the in-object buffer of the usual std::string implementations, so storing one
  // has to allocate.
  for (const char* name : {"one-name-longer-than-short-strings.log", "two-name-longer-than-short-strings.log"}) {
    testing::writeFile(folder.file(name), "x");
  }
  testing::NativeOs os;
  std::vector<std::string> names;
  int before = testing::openDescriptorCount();
  for (std::uint64_t n = 1; n <= 2; ++n) {
    allocations::arm(n);
    EXPECT_THROW(os.listDirectory(folder.path(), names), std::bad_alloc) << n;
    allocations::disarm();
    // An exception that left the call without closing the folder would make this one higher than
    // before. Both allocations are tried, since each interrupts the listing at a different point.
    EXPECT_EQ(testing::openDescriptorCount(), before) << "allocation " << n;
  }
}

}  // namespace
}  // namespace qvsum
