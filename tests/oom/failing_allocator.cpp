/*
 * Counts what is allocated through the global operator new and fails chosen allocations, on top of
 * malloc and posix_memalign. The throwing and nothrow forms of new both go through allocate(),
 * where shouldFail() decides before memory is asked for; every form of delete ends in release().
 * arm() resets the counters and sets the target, and disarm() stops counting as well as failing.
 * The count of live blocks runs on whether armed or not. The shared state is atomic because
 * several threads may allocate at once.
 */
#include "failing_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qvsum::testing::allocations {
namespace {

std::atomic<bool> armed{false};
std::atomic<std::uint64_t> count{0};
std::atomic<std::uint64_t> failures{0};
std::atomic<std::uint64_t> failAtCall{0};
std::atomic<bool> failFromThenOn{false};
// arm() leaves this alone, so a caller can take the figure before and after some work and compare.
// It is signed because the difference can go below zero.
std::atomic<std::int64_t> liveBlocks{0};

bool shouldFail() {
  if (!armed.load(std::memory_order_relaxed)) return false;
  // The increment hands each allocation its own index, even across threads. With a target of 2,
  // call 2 alone fails; with failFromThenOn, calls 2, 3, 4 and so on do. A target of 0 only
  // counts.
  std::uint64_t index = ++count;
  std::uint64_t target = failAtCall.load(std::memory_order_relaxed);
  bool fail = target != 0 && (index == target || (index > target && failFromThenOn.load()));
  if (fail) ++failures;
  return fail;
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (shouldFail()) return nullptr;
  // malloc(0) may return null, which would be taken for a failure; one byte keeps null meaning
  // just that.
  if (size == 0) size = 1;
  void* block = nullptr;
  // Blocks from either branch may go to free(), which is why release() needs no alignment.
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  // A refused allocation adds nothing here, so it cannot look like a leak.
  if (block != nullptr) ++liveBlocks;
  return block;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) noexcept {
  // Deleting null is legal and was never counted, so it must not lower the count.
  if (block == nullptr) return;
  --liveBlocks;
  std::free(block);
}

}  // namespace

void arm(std::uint64_t failAt, bool persistent) {
  count = 0;
  failures = 0;
  failAtCall = failAt;
  failFromThenOn = persistent;
  armed = true;
}

void disarm() { armed = false; }
std::uint64_t counted() { return count.load(); }
std::uint64_t failed() { return failures.load(); }
std::int64_t live() { return liveBlocks.load(); }

}  // namespace qvsum::testing::allocations

using qvsum::testing::allocations::allocate;
using qvsum::testing::allocations::allocateOrThrow;
using qvsum::testing::allocations::release;

constexpr std::size_t kPlain = alignof(std::max_align_t);

void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
