// Reads the lines of a file opened for reading, out of one large buffer:
// a line ends at CR, a LF right after that CR (even in the next read) is
// part of the terminator, a lone LF is data, and a 0x1A byte ends the file.
// Lines are handed out as views into the buffer, valid until the next call;
// no line costs an allocation.
//
// The buffer is searched once, 64 bytes at a time, for CR and 0x1A
// together; the positions found in a block are kept as a bit mask, so the
// next lines of the block cost no search at all.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/os.h"
#include "textio/block_search.h"
#include "textio/locations.h"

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

class LineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 32'750;

  // `chunk` is the size of each read request. Allocates the buffer, so it
  // may throw std::bad_alloc; the descriptor is given once the file is open.
  LineReader(Os& os, std::size_t chunk);
  void attach(int fd) { fd_ = fd; }

  // True when no byte is left or the next one is 0x1A. Consumes nothing
  // but may read ahead.
  bool atEnd(Location location) {
    if (!pendingLineFeed_ && begin_ < end_ && buffer_[begin_] != kEndOfFile) return false;
    return atEndAfterLookingFurther(location);
  }
  // At the end: error 62. Longer than kMaxLineLength: error 15.
  std::string_view readLine(Location location) {
    // The usual case: the next CR listed ends the line, and the byte after
    // it has been read.
    if (nextStop_ < listed_ && !pendingLineFeed_) {
      std::size_t stop = stops_[nextStop_];
      std::size_t length = stop - begin_;
      if (buffer_[stop] == kCarriageReturn && stop + 1 < end_ && length <= kMaxLineLength) {
        ++nextStop_;
        const char* start = buffer_.get() + begin_;
        begin_ = stop + 1 + (buffer_[stop + 1] == kLineFeed ? 1 : 0);
        return {start, length};
      }
    }
    return readLineSearching(location);
  }

  // Consumes the lines that come next as long as each is `line` ended by
  // CR LF, as far as the bytes already read go, and returns how many: what
  // as many readLine calls would give, without reading or looking at each.
  std::uint64_t skipCopies(std::string_view line);

  // Hands every line left to `visit(std::string_view line, LineMarks marks)`,
  // in order, as atEnd/readLine would give them, with the same reads at the
  // same points. `Marks::inBlock(bytes)` may read 65 bytes and gives the
  // marks of positions 0..63. The buffer is searched once for line ends and
  // marks together, and nothing is kept between lines but a few registers.
  // With a `limit`, at most that many lines are visited (and read ahead
  // for); the number visited is returned.
  template <class Marks, class Visit>
  std::uint64_t forEachLine(Visit&& visit, Location atEndLocation, Location readLocation,
                            std::uint64_t limit = UINT64_MAX) {
    forgetStops();  // the list of stops is the visits' own from here on
    std::uint64_t left = limit;
    while (left > 0 && !atEnd(atEndLocation)) visitBufferedLines<Marks>(visit, readLocation, left);
    return limit - left;
  }

 private:
  static constexpr char kCarriageReturn = '\r';
  static constexpr char kLineFeed = '\n';
  static constexpr char kEndOfFile = 0x1A;
  static constexpr std::size_t kBlock = 64;

  // Bit i set when bytes[i] is a CR or a 0x1A; 64 bytes are read.
  static std::uint64_t stopsInBlock(const char* bytes) {
    return bytesInBlock(bytes, kCarriageReturn, kEndOfFile);
  }
  // Positions [from, to) of a block, 0 <= from <= to <= 64.
  static std::uint64_t bitsBetween(std::size_t from, std::size_t to) {
    std::uint64_t below = to >= kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return from >= kBlock ? 0 : below & (~std::uint64_t{0} << from);
  }
  static std::size_t bitCount(std::uint64_t bits) {  // without needing a POPCNT instruction
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::size_t>((bits * 0x0101010101010101ull) >> 56);
  }

  // Looks at the blocks of the bytes read from `block` on, keeping their
  // marks and listing their CR and 0x1A positions at or after `from`, until
  // the bytes end or the list is nearly full. Returns the next block.
  template <class Marks>
  std::size_t listStops(std::size_t block, std::size_t from, std::size_t& count) {
    const char* bytes = buffer_.get();
    std::size_t blocks = (end_ + kBlock - 1) / kBlock;
    count = 0;
    for (; block < blocks && count <= kStopBatch - kBlock; ++block) {
      std::size_t at = block * kBlock;
      std::uint64_t stops;
      if (end_ - at > kBlock) {
        stops = stopsInBlock(bytes + at);
        if constexpr (Marks::kMarks) marks_[block] = Marks::inBlock(bytes + at);
      } else {  // the last bytes read, looked at in a copy padded with zeros
        char padded[2 * kBlock] = {};
        std::memcpy(padded, bytes + at, end_ - at);
        stops = stopsInBlock(padded) & bitsBetween(0, end_ - at);
        if constexpr (Marks::kMarks) marks_[block] = Marks::inBlock(padded);
      }
      if (from > at) stops &= bitsBetween(from - at, kBlock);
      // Four positions written whatever the block holds: no branch on how
      // many lines end in it, the usual number.
      std::size_t found = bitCount(stops);
      std::uint32_t* list = stops_.get() + count;
      for (int i = 0; i < 4; ++i) {
        list[i] = static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(stops)));
        stops &= stops - 1;
      }
      for (std::size_t i = 4; stops != 0; ++i) {
        list[i] = static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(stops)));
        stops &= stops - 1;
      }
      count += found;
    }
    return block;
  }

  // The marks of the line at `start`, as bits from its first byte; all bits
  // for a line of 64 bytes or more.
  template <class Marks>
  LineMarks marksOf(std::size_t start, std::size_t length) const {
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
      const BlockMarks& here = marks_[block];
      const BlockMarks& next = marks_[block + 1];
      return {fromStart(here.first, next.first), fromStart(here.second, next.second)};
    }
  }

  // From begin_, which starts a line (atEnd said so): visits each line whose
  // end is in the buffer, reading on into a line that goes past it. Returns
  // once the buffer is used up, a CR is its last byte, or the file ended.
  template <class Marks, class Visit>
  void visitBufferedLines(Visit& visit, Location readLocation, std::uint64_t& left) {
    for (;;) {
      const char* bytes = buffer_.get();
      std::size_t lineStart = begin_;
      std::size_t blocks = (end_ + kBlock - 1) / kBlock;
      for (std::size_t block = begin_ / kBlock; block < blocks;) {
        std::size_t count;
        block = listStops<Marks>(block, lineStart, count);
        for (std::size_t i = 0; i < count; ++i) {
          std::size_t stop = stops_[i];
          std::size_t length = stop - lineStart;
          if (length > kMaxLineLength) fatalLineTooLong(readLocation);
          if (bytes[stop] == kEndOfFile) {  // the end of the file: nothing after it counts
            end_ = stop;
            begin_ = stop;
            finished_ = true;
            if (length > 0) {
              --left;
              visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(lineStart, length));
            }
            return;
          }
          std::size_t next = stop + 1;
          if (next == end_) {  // its LF may come with the next read
            begin_ = end_;
            pendingLineFeed_ = true;
            --left;
            visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(lineStart, length));
            return;
          }
          if (bytes[next] == kLineFeed) ++next;
          visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(lineStart, length));
          lineStart = next;
          if (--left == 0) {
            begin_ = next;
            return;
          }
        }
      }
      // The buffer ends inside the line, or right after its terminator.
      begin_ = lineStart;
      if (begin_ == end_) return;
      if (end_ - begin_ > kMaxLineLength) fatalLineTooLong(readLocation);
      if (finished_) {  // the last line, without terminator
        std::size_t length = end_ - begin_;
        begin_ = end_;
        --left;
        visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(lineStart, length));
        return;
      }
      fill(readLocation);  // then the whole line is looked at again, from the front
    }
  }

  void forgetStops() {
    listed_ = 0;
    nextStop_ = 0;
  }
  static std::size_t marksFor(std::size_t capacity) { return capacity / kBlock + 2; }
  [[noreturn]] static void fatalLineTooLong(Location location);
  bool atEndAfterLookingFurther(Location location);
  std::string_view readLineSearching(Location location);
  // Reads more; false when the file has no more bytes to give.
  bool fill(Location location);
  void skipPendingLineFeed(Location location);
  // The first CR or 0x1A at or after `from`, taken off the list of stops;
  // end_ when there is none.
  std::size_t takeStop(std::size_t from);

  Os& os_;
  int fd_ = -1;
  std::size_t chunk_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // next unread byte
  std::size_t end_ = 0;    // end of the bytes read (never past a 0x1A found)
  bool finished_ = false;  // the file gave its last byte, or a 0x1A was met
  bool pendingLineFeed_ = false;
  // The CR and 0x1A positions listed at a time, ahead of begin_ from
  // stops_[nextStop_] to stops_[listed_ - 1] (readLine's; forEachLine keeps
  // its own count), and the marks of each block of the buffer (one more, so
  // that a line may look one past its own).
  static constexpr std::size_t kStopBatch = 4096;
  std::unique_ptr<std::uint32_t[]> stops_;
  std::size_t listed_ = 0;
  std::size_t nextStop_ = 0;
  std::unique_ptr<BlockMarks[]> marks_;
};

}  // namespace qvsum
