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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/os.h"
#include "textio/locations.h"

namespace qvsum {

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
    // The usual case: the line ends at a CR in the block last searched or
    // in the whole block after it, and the byte after the CR has been read.
    std::size_t into = begin_ - blockStart_;
    if (blockStart_ != kNoBlock && into < kBlock && !pendingLineFeed_) {
      std::uint64_t ahead = blockStops_ >> into;
      std::size_t base = begin_;
      if (ahead == 0 && end_ - blockStart_ >= 2 * kBlock) {  // the line goes on into the next block
        blockStart_ += kBlock;
        blockStops_ = stopsInBlock(buffer_.get() + blockStart_);
        ahead = blockStops_;
        base = blockStart_;
      }
      if (ahead != 0) {
        std::size_t stop = base + static_cast<std::size_t>(__builtin_ctzll(ahead));
        if (stop + 1 < end_ && buffer_[stop] == kCarriageReturn) {
          const char* start = buffer_.get() + begin_;
          std::size_t length = stop - begin_;
          begin_ = stop + 1 + (buffer_[stop + 1] == kLineFeed ? 1 : 0);
          return {start, length};
        }
      }
    }
    return readLineSearching(location);
  }

 private:
  static constexpr char kCarriageReturn = '\r';
  static constexpr char kLineFeed = '\n';
  static constexpr char kEndOfFile = 0x1A;
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kNoBlock = SIZE_MAX;

  // Bit i set when bytes[i] is a CR or a 0x1A; 64 bytes are read.
  static std::uint64_t stopsInBlock(const char* bytes) {
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8(kCarriageReturn);
    const __m128i endOfFile = _mm_set1_epi8(kEndOfFile);
    std::uint64_t stops = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, endOfFile));
      stops |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
    }
    return stops;
#else
    std::uint64_t stops = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      if (bytes[i] == kCarriageReturn || bytes[i] == kEndOfFile) stops |= std::uint64_t{1} << i;
    }
    return stops;
#endif
  }
  bool atEndAfterLookingFurther(Location location);
  std::string_view readLineSearching(Location location);
  // Reads more; false when the file has no more bytes to give.
  bool fill(Location location);
  void skipPendingLineFeed(Location location);
  // The first CR or 0x1A at or after `from`, or end_ when there is none.
  std::size_t findStop(std::size_t from);

  Os& os_;
  int fd_ = -1;
  std::size_t chunk_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // next unread byte
  std::size_t end_ = 0;    // end of the bytes read (never past a 0x1A found)
  bool finished_ = false;  // the file gave its last byte, or a 0x1A was met
  bool pendingLineFeed_ = false;
  // The block last searched: where it starts, and a bit for each CR or 0x1A.
  std::size_t blockStart_ = kNoBlock;
  std::uint64_t blockStops_ = 0;
};

}  // namespace qvsum
