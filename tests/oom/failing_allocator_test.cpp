// The allocator the out-of-memory tests rely on (it must also be the one in
// use under the sanitizers).
#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace qvsum {
namespace {

namespace allocations = testing::allocations;

TEST(FailingAllocatorTest, FailsExactlyTheAllocationItIsToldTo) {
  allocations::arm(2);
  std::unique_ptr<int> first(new int(1));
  EXPECT_THROW((void)std::make_unique<int>(2), std::bad_alloc);
  std::unique_ptr<int> third(new int(3));
  allocations::arm(1);
  int* none = new (std::nothrow) int[4];
  allocations::disarm();
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(allocations::failed(), 1u);
}

TEST(FailingAllocatorTest, FailsEveryAllocationFromTheArmedOneOn) {
  allocations::arm(2, true);
  std::unique_ptr<int> first(new int(1));
  EXPECT_THROW((void)std::make_unique<int>(2), std::bad_alloc);
  EXPECT_THROW((void)std::make_unique<long>(3), std::bad_alloc);
  allocations::disarm();
  std::unique_ptr<int> after(new int(4));
  EXPECT_EQ(allocations::failed(), 2u);
  EXPECT_EQ(allocations::counted(), 3u);
}

}  // namespace
}  // namespace qvsum
