// Where the lines of a stretch of bytes end: the positions of CR and 0x1A,
// listed a batch at a time from 64-byte blocks, with the marks a reader of
// the lines wants (where a marker may start, say) kept per block in the
// same pass. Shared by the line reader and by whoever splits the lines of
// a buffer between threads.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/block_search.h"

namespace qvsum {

// Bits for the positions of one 64-byte block where something a reader of
// the lines looks for may start, of two kinds.
struct BlockMarks {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

// The marked positions of a line shorter than kExactlyMarked bytes: bit i
// for its byte i. A longer line has every bit set, whatever it holds. A mark
// policy may mark more positions than hold what it looks for, never fewer.
struct LineMarks {
  static constexpr std::size_t kExactlyMarked = 64;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

// The mark policy of a reader that only wants the lines.
struct NoMarks {
  static constexpr bool kMarks = false;
  static BlockMarks inBlock(const char*) { return {}; }
};

namespace line_stops {

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfFile = 0x1A;
inline constexpr std::size_t kBlock = 64;
// Stops listed at a time; a list holds room for kBatch + kBlock.
inline constexpr std::size_t kBatch = 4096;

// Blocks of marks for `size` bytes: one more, so that a line may look one
// past its own.
inline std::size_t marksFor(std::size_t size) { return size / kBlock + 2; }

// Positions [from, to) of a block, 0 <= from <= to <= 64.
inline std::uint64_t bitsBetween(std::size_t from, std::size_t to) {
  std::uint64_t below = to >= kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  return from >= kBlock ? 0 : below & (~std::uint64_t{0} << from);
}

inline std::size_t bitCount(std::uint64_t bits) {  // without needing a POPCNT instruction
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::size_t>((bits * 0x0101010101010101ull) >> 56);
}

// Looks at the blocks of bytes[0, end) from `block` on, keeping their marks
// and listing into `stops` their CR and 0x1A positions at or after `from`,
// until the bytes end or the list is nearly full. Gives the next block.
template <class Marks>
std::size_t list(const char* bytes, std::size_t end, std::size_t block, std::size_t from,
                 std::uint32_t* stops, BlockMarks* marks, std::size_t& count) {
  std::size_t blocks = (end + kBlock - 1) / kBlock;
  count = 0;
  for (; block < blocks && count <= kBatch - kBlock; ++block) {
    std::size_t at = block * kBlock;
    std::uint64_t found;
    if (end - at > kBlock) {
      found = bytesInBlock(bytes + at, kCarriageReturn, kEndOfFile);
      if constexpr (Marks::kMarks) marks[block] = Marks::inBlock(bytes + at);
    } else {  // the last bytes, looked at in a copy padded with zeros
      char padded[2 * kBlock] = {};
      std::memcpy(padded, bytes + at, end - at);
      found = bytesInBlock(padded, kCarriageReturn, kEndOfFile) & bitsBetween(0, end - at);
      if constexpr (Marks::kMarks) marks[block] = Marks::inBlock(padded);
    }
    if (from > at) found &= bitsBetween(from - at, kBlock);
    // Four positions written whatever the block holds: no branch on how
    // many lines end in it, the usual number.
    std::size_t listed = bitCount(found);
    std::uint32_t* next = stops + count;
    for (int i = 0; i < 4; ++i) {
      next[i] = static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(found)));
      found &= found - 1;
    }
    for (std::size_t i = 4; found != 0; ++i) {
      next[i] = static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(found)));
      found &= found - 1;
    }
    count += listed;
  }
  return block;
}

// The marks of the line at `start`, as bits from its first byte; all bits
// for a line of 64 bytes or more.
template <class Marks>
LineMarks marksOf(const BlockMarks* marks, std::size_t start, std::size_t length) {
  if constexpr (!Marks::kMarks) {
    return {};
  } else {
    static_assert(LineMarks::kExactlyMarked == kBlock);  // a line's bits come from two blocks at most
    if (length >= LineMarks::kExactlyMarked) return {~std::uint64_t{0}, ~std::uint64_t{0}};
    std::size_t block = start / kBlock;
    std::size_t offset = start % kBlock;
    std::uint64_t keep = (std::uint64_t{1} << length) - 1;
    auto fromStart = [offset, keep](std::uint64_t here, std::uint64_t next) {
      return ((here >> offset) | ((next << 1) << (kBlock - 1 - offset))) & keep;
    };
    const BlockMarks& here = marks[block];
    const BlockMarks& next = marks[block + 1];
    return {fromStart(here.first, next.first), fromStart(here.second, next.second)};
  }
}

}  // namespace line_stops
}  // namespace qvsum
