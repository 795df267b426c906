// The lines of a file opened for reading, a batch at a time. A batch holds
// the whole lines of one read (or of a few, when a line is longer than a
// read) in a buffer of its own, so batches can be looked at on other
// threads while the next one is read; its lines are handed out as views
// into that buffer.
//
// The line rules: a line ends at a CR, and a LF right after that CR belongs
// to its line end; a lone LF is data, unless the file is read with
// LineEnds::AsFirstLineEnd and its first line end is a LF with no CR before
// it (Unix line ends: there a LF ends a line too). A 0x1A byte ends the
// file. A line holds at most kMaxLineLength bytes.
//
// Line ends are looked for 64 bytes at a time; this file and its .cpp are
// the only place that knows read sizes, buffers or the processor's vector
// instructions for reading lines.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/os.h"
#include "base/locations.h"

#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
#include <emmintrin.h>
#endif

namespace qvsum {

inline constexpr std::size_t kMaxLineLength = 32'750;

enum class LineEnds {
  CarriageReturn,  // the program's own files: CR, or CR LF
  AsFirstLineEnd,  // the log: CR and CR LF, and LF as well when the first line end is a lone LF
};

class LineBatch {
 public:
  // Room for reads of `readSize` bytes after an unfinished line. May throw
  // std::bad_alloc (also for more than 4 GiB: positions in a batch are
  // kept in 32 bits).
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

 private:
  friend class LineSource;

  // Empty, and nothing met yet in reading it.
  void startOver(bool positioned) {
    positioned_ = positioned;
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
  // A batch claimed at an offset of a file: its lines are those that start
  // in [claimed_, claimed_ + readSize_), read on any thread; what the
  // reading met is settled afterwards, on the claiming thread.
  bool positioned_ = false;
  std::uint64_t claimed_ = 0;
  std::int64_t failure_ = 0;
  bool failedInLine_ = false;
  bool longLineNext_ = false;
  bool endsFile_ = false;
};

// The bit mask of the line ends among the 64 bytes at `bytes`: CR, and LF
// too with Unix line ends.
template <bool kLineFeedEnds>
std::uint64_t lineEndsIn(const char* bytes) {
#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i lineFeed = _mm_set1_epi8('\n');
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
    if (bytes[i] == '\r' || (kLineFeedEnds && bytes[i] == '\n')) ends |= std::uint64_t{1} << i;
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
      start_ = end + 1;
      if (bytes_[end] == '\r' && start_ < size_ && bytes_[start_] == '\n') ++start_;
      return true;
    }
  }
  bool stoppedAtLongLine() const { return longLine_; }

  // Skips the lines right after `line` (the one next() just gave, ended by
  // CR LF) that equal it and end the same way, and gives how many: a sorted
  // file is mostly such runs, and a run is compared as bytes, many lines at
  // a time.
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

// Reads a file into batches of whole lines: one after another with fill(),
// or, to have the batches read side by side, claimed with claim(), read
// with read() on any thread and settled with settle() in the order claimed.
class LineSource {
 public:
  LineSource(Os& os, LineEnds ends) : os_(os), ends_(ends) {}
  // `atOffsets`: the file can be read at any offset (a regular file).
  // `fileName` is what its failures name; it must last while the file is
  // read.
  void attach(int fd, bool atOffsets, std::string_view fileName = {}) {
    fd_ = fd;
    atOffsets_ = atOffsets;
    fileName_ = fileName;
  }

  // Fills `batch` with the next whole lines: at least one read, unless the
  // file has ended. False when no byte is left before the file's end or a
  // 0x1A. A stream's batch holds what came at once; one with no whole line
  // yet is handed out empty before its first wait (see claimMayWait). A failed read ends the run, with `atLineStart` when no byte of
  // the line being read had come yet, with `inLine` otherwise; so does an
  // unfinished line longer than kMaxLineLength (error 15), once the lines
  // before it have been handed out in an earlier batch.
  bool fill(LineBatch& batch, Location atLineStart, Location inLine);
  // What a batch may start with before its reads: an unfinished line and
  // its CR, or the first read.
  static constexpr std::size_t kMostCarried = kMaxLineLength + 2;

  // The first read, of at most `size` bytes, made when the file is opened;
  // what it gives goes into the first batch.
  void readAhead(std::size_t size, Location location);

  // The next batch, as fill() gives it; for a file read at offsets, once
  // its first line end has been read, only the place of the batch in the
  // file, to be read by read(). False when the file has ended.
  bool claim(LineBatch& batch, Location atLineStart, Location inLine);
  // Whether the next claim may wait long for its lines: a stream's next
  // data comes when its writer sends it. May wait a moment to tell.
  bool claimMayWait() const {
    return !atOffsets_ && !finished_ && (emptyHandedOut_ || !os_.readyToRead(fd_, kMoment));
  }
  // Reads a claimed batch; nothing for one that fill() gave. On any thread.
  void read(LineBatch& batch) const noexcept;
  // Once the batch's lines are taken: ends the run for what its reading
  // met after them (a failed read, a line too long). False when the file
  // ended in it.
  bool settle(const LineBatch& batch, Location atLineStart, Location inLine) const;

 private:
  // One read of at most `room` bytes to `to`; gives the bytes that count
  // (none after a 0x1A).
  // A stream that gives nothing more within this long is waited for.
  static constexpr std::int64_t kMoment = 2'000'000;

  std::size_t readInto(char* to, std::size_t room, Location location);
  // The same for a read that more lines of a batch may follow: its failure
  // is kept for the next fill.
  std::size_t readOn(char* to, std::size_t room);
  // Settles the `got` bytes a read gave to `to`; gives those that count.
  std::size_t took(char* to, std::size_t got);
  void decideLineEnds(const char* bytes, std::size_t size);
  // Where the last line end in batch[from, size) ends; 0 when there is
  // none.
  std::size_t lastLineEnd(const LineBatch& batch, std::size_t from, std::size_t size) const;
  // Reads [offset, offset + size) to `to` until it is full or the file
  // ends; gives the bytes read, or the failure (< 0) with `got` the bytes
  // before it.
  std::int64_t readFully(std::uint64_t offset, char* to, std::size_t size, std::size_t& got) const;
  // Where the first line starting at or after `at` starts in bytes[0,
  // size), the bytes from 2 before `at` on being the file's; kUnknown when
  // that needs bytes past `size` (`size` is then where the file ends if
  // `fileEnds`).
  std::size_t lineStartFrom(const char* bytes, std::size_t at, std::size_t size, bool fileEnds) const;
  // Where the last line starting before `at` starts, `lowest` (a line
  // start) if none after it does.
  std::size_t lineStartBefore(const char* bytes, std::size_t at, std::size_t lowest) const;

  Os& os_;
  int fd_ = -1;
  std::string_view fileName_;
  bool atOffsets_ = false;
  bool claiming_ = false;       // batches are claimed at offsets from here on
  std::uint64_t position_ = 0;  // of the next read, or the next claim
  LineEnds ends_;
  bool endsDecided_ = false;
  bool lineFeedEnds_ = false;
  bool finished_ = false;      // the file gave its last byte, or a 0x1A came
  bool lineFeedPending_ = false;  // the last batch ended at a CR: a LF next belongs to it
  bool longLineNext_ = false;  // what follows the last batch is a line too long
  std::int64_t failedAfter_ = 0;  // the failure of a read after the last batch's lines
  bool emptyHandedOut_ = false;   // the last batch was empty: the next waits for the stream
  // The unfinished line after the last batch, for the next one; or, before
  // the first, what the first read gave.
  bool readAhead_ = false;
  char carry_[kMostCarried];
  std::size_t carried_ = 0;
};

}  // namespace qvsum
