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
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/os.h"
#include "textio/line_stops.h"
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

  // What a taker of stretches gives after meeting a 0x1A.
  static constexpr std::size_t kFileEnded = SIZE_MAX;

  // Hands the bytes left a stretch at a time to a taker, for callers that
  // look at many lines at once: `bool taker.start(std::string_view bytes,
  // bool fileEnds)` then `taker.finish()`. Each stretch starts at a line's start
  // and holds all that is read and not yet taken. The taker looks at every
  // line ended in it (by a CR, with the LF after it when the stretch holds
  // that LF; or by a 0x1A, which ends the file and is no line when nothing
  // comes before it), and, when fileEnds, at the rest as the last line when
  // it is not empty; finish() gives the bytes those lines took, or
  // kFileEnded after a 0x1A. A line longer than kMaxLineLength is for the
  // taker to refuse.
  //
  // The reads are those atEnd/readLine would make, but with a large read
  // size each is made between start() and finish() of the stretch before,
  // into a second buffer, so that the system fills one while the taker
  // works on the other: unless the stretch holds a 0x1A, or start() gave
  // false (the taker may stop taking within the stretch). A failure of such a read
  // counts only once the stretch before is taken; when the run ends
  // meanwhile (a failure in the taker's work, a line too long, an end
  // request), the read was one more than readLine makes, and its bytes
  // are never looked at.
  template <class Taker>
  void forEachSpan(Taker& taker, Location atEndLocation, Location readLocation) {
    forgetStops();
    while (!atEnd(atEndLocation)) {
      std::string_view bytes(buffer_.get() + begin_, end_ - begin_);
      bool fileEnds = finished_;
      bool mayReadAhead = taker.start(bytes, fileEnds);
      ReadAhead ahead = fileEnds || !mayReadAhead ? ReadAhead{} : readAhead(bytes, atEndLocation, readLocation);
      std::size_t taken = taker.finish();
      if (taken == kFileEnded || fileEnds) {
        end_ = begin_;
        finished_ = true;
        return;
      }
      begin_ += taken;
      if (ahead.made) {
        useReadAhead(ahead);
        continue;
      }
      if (begin_ == end_) {
        pendingLineFeed_ = taken > 0 && buffer_[end_ - 1] == kCarriageReturn;  // its LF may come with the next read
        continue;
      }
      if (end_ - begin_ > kMaxLineLength) fatalLineTooLong(readLocation);
      fill(readLocation);  // then the unfinished line is handed on again, with what follows it
    }
  }

 private:
  static constexpr char kCarriageReturn = line_stops::kCarriageReturn;
  static constexpr char kLineFeed = line_stops::kLineFeed;
  static constexpr char kEndOfFile = line_stops::kEndOfFile;
  static constexpr std::size_t kBlock = line_stops::kBlock;

  std::size_t listStops(std::size_t block, std::size_t from, std::size_t& count) {
    return line_stops::list<NoMarks>(buffer_.get(), end_, block, from, stops_.get(), nullptr, count);
  }
  // A read made ahead (see forEachSpan), into ahead_ after the unfinished
  // line the stretch ends with.
  struct ReadAhead {
    bool made = false;
    std::size_t unfinished = 0;  // bytes of that line
    bool lineFeedPending = false;
    std::int64_t count = 0;      // what the read gave
    Location location{};
  };
  bool readsAhead() const { return ahead_ != nullptr; }
  ReadAhead readAhead(std::string_view bytes, Location atEndLocation, Location readLocation);
  void useReadAhead(const ReadAhead& ahead);

  void forgetStops() {
    listed_ = 0;
    nextStop_ = 0;
  }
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
  // The CR and 0x1A positions listed at a time for readLine, ahead of
  // begin_, from stops_[nextStop_] to stops_[listed_ - 1].
  static constexpr std::size_t kStopBatch = line_stops::kBatch;
  std::unique_ptr<std::uint32_t[]> stops_;
  std::size_t listed_ = 0;
  std::size_t nextStop_ = 0;
  std::unique_ptr<char[]> ahead_;  // the second buffer of forEachSpan, as large as buffer_, if any
};

}  // namespace qvsum
