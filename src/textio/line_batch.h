// A batch of whole lines in memory and the cursor that walks them: usable
// on any thread, while the line source (line_source.h) reads the next batch.
//
// How lines end: line_ends.h; a batch read with Unix line ends says so
// (lineFeedEnds()). A line holds at most kMaxLineLength bytes.
//
// Line ends are looked for 64 bytes at a time; this file is the only place
// that knows the processor's vector instructions for reading lines.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>

#include "textio/line_ends.h"

#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
#include <emmintrin.h>
#endif

namespace qvsum {

inline constexpr std::size_t kMaxLineLength = 32'750;

class LineBatch {
 public:
  // Room for reads of `readSize` bytes after an unfinished line. May throw
  // std::bad_alloc (also for more than 4 GiB: positions in a batch are
  // kept in 32 bits). The program's readers have theirs made by their line
  // source (LineSource::makeBatch), which knows the file's read size.
  explicit LineBatch(std::size_t readSize);

  const char* data() const { return buffer_.get() + begin_; }
  std::size_t size() const { return size_; }
  // The most bytes a batch may hold: a read after what was carried over.
  std::size_t capacity() const { return capacity_; }
  bool lineFeedEnds() const { return lineFeedEnds_; }
  // Bytes after the last one that may be read, whatever they hold: line
  // ends are looked for a whole block at a time, and short texts of the
  // lines copied a few words at a time.
  static constexpr std::size_t kSlack = 64;
  // What a batch may start with before its reads: an unfinished line and
  // its CR, or the first read.
  static constexpr std::size_t kMostCarried = kMaxLineLength + 2;
  // The bytes before a claimed range that tell whether a line starts at its
  // first byte: a CR, or a CR LF.
  static constexpr std::size_t kLookBack = 2;

 private:
  friend class LineSource;

  // Empty, and nothing met yet in reading it.
  void startOver(bool claimedRange) {
    claimedRange_ = claimedRange;
    begin_ = size_ = 0;
    failure_ = 0;
    failedInLine_ = longLineNext_ = endsFile_ = false;
  }

  std::size_t readSize_;
  std::size_t capacity_;  // bytes, the slack not counted
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // where its first line starts in the buffer
  std::size_t size_ = 0;
  bool lineFeedEnds_ = false;
  // A batch claimed as a range of a file: its lines are those that start
  // in [claimed_, claimed_ + readSize_), read on any thread; what the
  // reading met is raised afterwards, on the claiming thread.
  bool claimedRange_ = false;
  std::uint64_t claimed_ = 0;
  std::int64_t failure_ = 0;
  bool failedInLine_ = false;
  bool longLineNext_ = false;
  bool endsFile_ = false;
};

// The bit mask of the bytes among the 64 at `bytes` that start a line end
// (startsLineEnd), found 16 at a time.
template <bool kLineFeedEnds>
std::uint64_t lineEndsIn(const char* bytes) {
#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
  const __m128i carriageReturn = _mm_set1_epi8(kCarriageReturn);
  const __m128i lineFeed = _mm_set1_epi8(kLineFeed);
  std::uint64_t ends = 0;
#pragma GCC unroll 4
  for (int part = 0; part < 4; ++part) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    __m128i hits = _mm_cmpeq_epi8(chunk, carriageReturn);
    if constexpr (kLineFeedEnds) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, lineFeed));
    ends |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
  }
  return ends;
#else
  std::uint64_t ends = 0;
  for (int i = 0; i < 64; ++i) {
    if (startsLineEnd(bytes[i], kLineFeedEnds)) ends |= std::uint64_t{1} << i;
  }
  return ends;
#endif
}

// Walks the lines of a batch, for a range-for:
//   LineCursor lines(batch);
//   for (std::string_view line : lines) ...
//   if (lines.stoppedAtLongLine()) ...
// It stops before a line longer than kMaxLineLength.
class LineCursor {
 public:
  LineCursor() = default;
  explicit LineCursor(const LineBatch& batch)
      : bytes_(batch.data()), size_(batch.size()), lineFeedEnds_(batch.lineFeedEnds()) {}

  // The next line; false when the batch has no more, or the next one is
  // too long.
  bool next(std::string_view& line) {
    for (;;) {
      if (taken_ == listed_ && !listMore()) return lastLine(line);
      std::size_t end = ends_[taken_++];
      if (end < start_) continue;  // the LF of a CR LF
      if (end - start_ > kMaxLineLength) return stopAtLongLine();
      line = {bytes_ + start_, end - start_};
      start_ = pastLineEnd(bytes_, end, size_);
      return true;
    }
  }
  bool stoppedAtLongLine() const { return longLine_; }

  // For the report writer's counting of a sorted file, which is mostly runs
  // of equal lines: skips the lines right after `line` (the one next() just
  // gave, ended by CR LF) that equal it and end the same way, and gives how
  // many. A run is compared as bytes, many lines at a time.
  std::uint64_t skipCopiesOf(std::string_view line);

  class Iterator {
   public:
    explicit Iterator(LineCursor* cursor) : cursor_(cursor) { ++*this; }
    std::string_view operator*() const { return line_; }
    Iterator& operator++() {
      if (!cursor_->next(line_)) cursor_ = nullptr;
      return *this;
    }
    bool operator!=(std::default_sentinel_t) const { return cursor_ != nullptr; }

   private:
    LineCursor* cursor_;
    std::string_view line_;
  };
  Iterator begin() { return Iterator(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  static constexpr std::size_t kBlock = 64;

  // Line ends are listed many at a time, the blocks looked at one after
  // another: handing them out then costs no guess of how many lines end in
  // a block.
  static constexpr std::size_t kListed = 128;

  std::uint64_t endsFrom(std::size_t at) const {
    std::uint64_t ends = lineFeedEnds_ ? lineEndsIn<true>(bytes_ + at) : lineEndsIn<false>(bytes_ + at);
    std::size_t valid = size_ - at;
    return valid >= kBlock ? ends : ends & ((std::uint64_t{1} << valid) - 1);
  }

  // The position of the lowest bit set; some position when none is.
  static std::uint32_t lowestBit(std::uint64_t bits) {
    return static_cast<std::uint32_t>(std::countr_zero(bits | std::uint64_t{1} << 63));
  }

  // Lists the line ends of the next blocks; false when none is left.
  bool listMore() {
    std::size_t listed = 0;  // kept out of the members while they are written
    std::size_t block = block_;
    for (; block < size_ && listed <= kListed - kBlock; block += kBlock) {
      std::uint64_t ends = endsFrom(block);
      std::uint32_t* next = ends_ + listed;
      // Four positions written whatever the block holds (the usual
      // number), and counted when they are ends.
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        next[i] = static_cast<std::uint32_t>(block) + lowestBit(ends);
        listed += ends != 0;
        ends &= ends - 1;
      }
      for (int i = 4; ends != 0; ++i, ++listed) {
        next[i] = static_cast<std::uint32_t>(block) + lowestBit(ends);
        ends &= ends - 1;
      }
    }
    block_ = block;
    listed_ = listed;
    taken_ = 0;
    return listed > 0;
  }
  // What follows the last line end: the file's last line, without one.
  bool lastLine(std::string_view& line) {
    if (start_ >= size_) return false;
    if (size_ - start_ > kMaxLineLength) return stopAtLongLine();
    line = {bytes_ + start_, size_ - start_};
    start_ = size_;
    return true;
  }
  bool stopAtLongLine() {
    longLine_ = true;
    start_ = block_ = size_;
    taken_ = listed_ = 0;
    return false;
  }

  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool lineFeedEnds_ = false;
  std::size_t start_ = 0;  // of the next line
  std::size_t block_ = 0;  // the next block to list
  std::uint32_t ends_[kListed];
  std::size_t listed_ = 0;
  std::size_t taken_ = 0;
  bool longLine_ = false;
};

}  // namespace qvsum
