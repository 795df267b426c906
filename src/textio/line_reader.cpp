#include "textio/line_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/os_errors.h"

namespace qvsum {

LineReader::LineReader(Os& os, std::size_t chunk)
    : os_(os),
      chunk_(std::max<std::size_t>(chunk, 1)),
      capacity_(std::max<std::size_t>(2 * chunk_, 16)),
      buffer_(new char[capacity_]),
      stops_(new std::uint32_t[kStopBatch + kBlock]) {
  if (capacity_ > UINT32_MAX) throw std::bad_alloc();  // stop positions are kept in 32 bits
  // Reads made ahead are worth it for large reads only; they leave room
  // for any line left over.
  if (chunk_ > kMaxLineLength) ahead_.reset(new char[capacity_]);
}

void LineReader::fatalLineTooLong(Location location) { fatalError(error::kLineTooLong, location); }

bool LineReader::fill(Location location) {
  if (finished_) return false;
  if (begin_ > 0) {  // keep only the unfinished line, at the front
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    forgetStops();  // the positions have moved
  }
  if (capacity_ - end_ < chunk_) {  // a long line: room for one more request
    std::size_t bigger = std::max(2 * capacity_, end_ + chunk_);
    char* grown = new (std::nothrow) char[bigger];
    if (grown == nullptr) fatalError(error::kOutOfMemory, location);
    ahead_.reset();  // no longer as large: reads are not made ahead from here on
    std::memcpy(grown, buffer_.get(), end_);
    buffer_.reset(grown);
    capacity_ = bigger;
  }
  std::int64_t count = os_.read(fd_, buffer_.get() + end_, chunk_);
  if (count < 0) endRunFor(count, location);
  if (count == 0) {
    finished_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(count);
  return true;
}

LineReader::ReadAhead LineReader::readAhead(std::string_view bytes, Location atEndLocation, Location readLocation) {
  if (!readsAhead()) return {};
  // Nothing is read after a 0x1A.
  if (std::memchr(bytes.data(), kEndOfFile, bytes.size()) != nullptr) return {};
  // The line left over starts after the last CR (and its LF). Lines are
  // short: it is found from the end at once.
  std::size_t lineStart = bytes.size();
  while (lineStart > 0 && bytes[lineStart - 1] != kCarriageReturn && bytes.size() - lineStart <= kMaxLineLength) {
    --lineStart;
  }
  bool afterCarriageReturn = lineStart > 0 && bytes[lineStart - 1] == kCarriageReturn;
  if (afterCarriageReturn && lineStart < bytes.size() && bytes[lineStart] == kLineFeed) ++lineStart;
  ReadAhead ahead;
  ahead.unfinished = bytes.size() - lineStart;
  if (ahead.unfinished > kMaxLineLength) return {};  // too long: refused before any read
  ahead.lineFeedPending = ahead.unfinished == 0 && bytes.back() == kCarriageReturn;
  std::memcpy(ahead_.get(), bytes.data() + lineStart, ahead.unfinished);
  ahead.made = true;
  ahead.location = ahead.unfinished == 0 ? atEndLocation : readLocation;
  ahead.count = os_.read(fd_, ahead_.get() + ahead.unfinished, chunk_);
  return ahead;
}

void LineReader::useReadAhead(const ReadAhead& ahead) {
  if (ahead.count < 0) endRunFor(ahead.count, ahead.location);
  std::swap(buffer_, ahead_);
  begin_ = 0;
  end_ = ahead.unfinished + static_cast<std::size_t>(ahead.count);
  finished_ = ahead.count == 0;
  pendingLineFeed_ = ahead.lineFeedPending;
  forgetStops();
}

std::size_t LineReader::takeStop(std::size_t from) {
  while (nextStop_ < listed_ && stops_[nextStop_] < from) ++nextStop_;
  if (nextStop_ >= listed_) {
    listStops(from / kBlock, from, listed_);
    nextStop_ = 0;
    if (listed_ == 0) return end_;
  }
  return stops_[nextStop_++];
}

void LineReader::skipPendingLineFeed(Location location) {
  if (!pendingLineFeed_) return;
  pendingLineFeed_ = false;
  if (begin_ == end_ && !fill(location)) return;
  if (buffer_[begin_] == kLineFeed) ++begin_;
}

std::uint64_t LineReader::skipCopies(std::string_view line) {
  if (pendingLineFeed_) return 0;
  const char* at = buffer_.get() + begin_;
  std::size_t available = end_ - begin_;
  std::size_t copy = line.size() + 2;
  if (available < copy || std::memcmp(at, line.data(), line.size()) != 0 || at[line.size()] != kCarriageReturn ||
      at[line.size() + 1] != kLineFeed) {
    return 0;
  }
  // Bytes known to be copies, grown by comparing what follows with what is
  // known: twice as far at each success, half as far after a miss.
  std::size_t same = copy;
  for (std::size_t step = copy; step >= copy;) {
    if (step <= available - same && std::memcmp(at + same, at, step) == 0) {
      same += step;
      step = same;
    } else {
      step = step / copy / 2 * copy;
    }
  }
  begin_ += same;
  // The stops listed behind begin_ now are passed over.
  nextStop_ = static_cast<std::size_t>(std::lower_bound(stops_.get() + nextStop_, stops_.get() + listed_, begin_) -
                                       stops_.get());
  return same / copy;
}

bool LineReader::atEndAfterLookingFurther(Location location) {
  skipPendingLineFeed(location);
  while (begin_ == end_) {
    if (!fill(location)) return true;
  }
  if (buffer_[begin_] == kEndOfFile) {  // nothing from here on is ever read
    end_ = begin_;
    finished_ = true;
    return true;
  }
  return false;
}

std::string_view LineReader::readLineSearching(Location location) {
  if (atEnd(location)) fatalError(error::kInputPastEnd, location);
  std::size_t searched = 0;  // bytes of this line already searched
  for (;;) {
    std::size_t stop = takeStop(begin_ + searched);
    const char* start = buffer_.get() + begin_;
    if (stop < end_) {
      std::size_t length = stop - begin_;
      if (length > kMaxLineLength) fatalError(error::kLineTooLong, location);
      if (buffer_[stop] == kEndOfFile) {  // the end of the file: nothing after it counts
        end_ = stop;
        begin_ = stop;
        finished_ = true;
      } else if (stop + 1 < end_) {
        begin_ = stop + 1 + (buffer_[stop + 1] == kLineFeed ? 1 : 0);
      } else {
        begin_ = stop + 1;
        pendingLineFeed_ = true;  // it may come with the next read
      }
      return {start, length};
    }
    std::size_t available = end_ - begin_;
    if (available > kMaxLineLength) fatalError(error::kLineTooLong, location);
    searched = available;
    if (!fill(location)) {  // the last line, without terminator
      start = buffer_.get() + begin_;
      begin_ = end_;
      return {start, available};
    }
  }
}

}  // namespace qvsum
