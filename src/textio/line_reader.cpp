#include "textio/line_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/os_errors.h"

namespace qvsum {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 0x1A;

}  // namespace

LineReader::LineReader(Os& os, std::size_t chunk)
    : os_(os),
      chunk_(std::max<std::size_t>(chunk, 1)),
      capacity_(std::max<std::size_t>(2 * chunk_, 16)),
      buffer_(new char[capacity_]) {}

bool LineReader::fill(Location location) {
  if (finished_) return false;
  if (begin_ > 0) {  // keep only the unfinished line, at the front
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (capacity_ - end_ < chunk_) {  // a long line: room for one more request
    std::size_t bigger = std::max(2 * capacity_, end_ + chunk_);
    char* grown = new (std::nothrow) char[bigger];
    if (grown == nullptr) fatalError(error::kOutOfMemory, location);
    std::memcpy(grown, buffer_.get(), end_);
    buffer_.reset(grown);
    capacity_ = bigger;
  }
  std::int64_t count = os_.read(fd_, buffer_.get() + end_, chunk_);
  if (count < 0) fatalError(errorNumberFor(static_cast<int>(-count)), location);
  if (count == 0) {
    finished_ = true;
    return false;
  }
  std::size_t size = static_cast<std::size_t>(count);
  const void* stop = std::memchr(buffer_.get() + end_, kEndOfFile, size);
  if (stop != nullptr) {
    // Nothing from the 0x1A on is ever read.
    size = static_cast<std::size_t>(static_cast<const char*>(stop) - (buffer_.get() + end_));
    finished_ = true;
  }
  end_ += size;
  return size > 0;
}

void LineReader::skipPendingLineFeed(Location location) {
  if (!pendingLineFeed_) return;
  pendingLineFeed_ = false;
  if (begin_ == end_ && !fill(location)) return;
  if (buffer_[begin_] == kLineFeed) ++begin_;
}

bool LineReader::atEnd(Location location) {
  skipPendingLineFeed(location);
  while (begin_ == end_) {
    if (!fill(location)) return true;
  }
  return false;
}

std::string_view LineReader::readLine(Location location) {
  if (atEnd(location)) fatalError(error::kInputPastEnd, location);
  std::size_t scanned = 0;  // bytes of this line already searched for a CR
  for (;;) {
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    const void* found = std::memchr(start + scanned, kCarriageReturn, available - scanned);
    if (found != nullptr) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      if (length > kMaxLineLength) fatalError(error::kLineTooLong, location);
      begin_ += length + 1;
      pendingLineFeed_ = true;
      return {start, length};
    }
    if (available > kMaxLineLength) fatalError(error::kLineTooLong, location);
    scanned = available;
    if (!fill(location)) {  // the last line, without terminator
      start = buffer_.get() + begin_;
      begin_ = end_;
      return {start, available};
    }
  }
}

}  // namespace qvsum
