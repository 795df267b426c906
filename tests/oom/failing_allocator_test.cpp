// The allocator the out-of-memory tests rely on (it must also be the one in
// use under the sanitizers).
#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace qvsum {
namespace {

namespace allocations = testing::allocations;

// Called as functions, not as new-expressions, so that the optimiser may not
// leave them out.
struct Block {
  explicit Block(std::size_t size) : bytes(::operator new(size)) {}
  ~Block() { ::operator delete(bytes); }
  void* bytes;
};

TEST(FailingAllocatorTest, FailsExactlyTheAllocationItIsToldTo) {
  allocations::arm(2);
  Block first(8);
  EXPECT_THROW(Block(8), std::bad_alloc);
  Block third(8);
  allocations::arm(1);
  void* none = ::operator new[](16, std::nothrow);
  allocations::disarm();
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(allocations::failed(), 1u);
}

TEST(FailingAllocatorTest, FailsEveryAllocationFromTheArmedOneOn) {
  allocations::arm(2, true);
  Block first(8);
  EXPECT_THROW(Block(8), std::bad_alloc);
  EXPECT_THROW(Block(64), std::bad_alloc);
  allocations::disarm();
  Block after(8);
  EXPECT_EQ(allocations::failed(), 2u);
  EXPECT_EQ(allocations::counted(), 3u);
}

}  // namespace
}  // namespace qvsum
