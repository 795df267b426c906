#include "textio/line_source.h"

#include <algorithm>
#include <cstdint>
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
// An unfinished line of more bytes than this is too long, whatever follows.
constexpr std::size_t kLongestUnfinished = kMaxLineLength + 1;
// The most bytes of copies a run of equal lines compares at once.
constexpr std::size_t kLargestCopiesPiece = 64 * 1024;

}  // namespace

LineBatch::LineBatch(std::size_t readSize)
    : readSize_(readSize > 0 ? readSize : 1),
      capacity_(readSize_ + LineSource::kMostCarried),
      buffer_(capacity_ < UINT32_MAX - kSlack ? new char[capacity_ + kSlack]() : throw std::bad_alloc()) {}

std::uint64_t LineCursor::skipCopiesOf(std::string_view line) {
  std::size_t copy = line.size() + 2;  // a copy is the line's bytes and CR LF again
  // Only a line ended by CR LF: after a CR alone a LF would belong to the
  // copy's line end.
  if (line.data() + copy != bytes_ + start_) return 0;
  // Each piece of whole copies is compared with the bytes one copy before
  // it; pieces grow while they match and shrink to one copy where one
  // does not.
  const char* from = bytes_ + start_;
  std::size_t fit = (size_ - start_) / copy;
  std::size_t copies = 0;
  for (std::size_t piece = 1; copies < fit;) {
    std::size_t count = std::min(piece, fit - copies);
    const char* at = from + copies * copy;
    if (std::memcmp(at, at - copy, count * copy) == 0) {
      copies += count;
      if (count * copy < kLargestCopiesPiece) piece = 2 * count;
    } else if (count == 1) {
      break;
    } else {
      piece = count / 2;
    }
  }
  if (copies > 0) {
    start_ += copies * copy;
    block_ = start_;  // the line ends listed so far lie in what was skipped
    taken_ = listed_ = 0;
  }
  return copies;
}

bool LineSource::fill(LineBatch& batch, Location atLineStart, Location inLine) {
  if (longLineNext_) fatalError(error::kLineTooLong, inLine);
  std::memcpy(batch.buffer_.get(), carry_, carried_);
  std::size_t size = carried_;
  // Line ends are looked for from here: none lies in an unfinished line.
  std::size_t before = readAhead_ ? 0 : size;
  carried_ = 0;
  // The lines the first read gave go out before any other read is made.
  bool mayRead = !readAhead_;
  readAhead_ = false;
  for (;; before = size, mayRead = true) {
    if (mayRead && !finished_) {
      std::size_t room = std::min(batch.readSize_, batch.capacity_ - size);
      size += readInto(batch.buffer_.get() + size, room, size == 0 ? atLineStart : inLine);
      if (lineFeedPending_ && size > 0) {  // the LF of the CR that ended the last batch
        lineFeedPending_ = false;
        if (batch.buffer_[0] == kLineFeed) std::memmove(batch.buffer_.get(), batch.buffer_.get() + 1, --size);
      }
    }
    batch.lineFeedEnds_ = lineFeedEnds_;
    if (finished_) {  // the rest is the last lines
      batch.size_ = size;
      return size > 0;
    }
    if (std::size_t end = lastLineEnd(batch, before, size); end > 0) {
      std::size_t rest = size - end;
      if (rest > kLongestUnfinished) {
        longLineNext_ = true;
      } else {
        std::memcpy(carry_, batch.buffer_.get() + end, rest);
        carried_ = rest;
      }
      batch.size_ = end;
      lineFeedPending_ = batch.buffer_[end - 1] == kCarriageReturn;
      return true;
    }
    if (size > kLongestUnfinished) fatalError(error::kLineTooLong, inLine);
  }
}

void LineSource::readAhead(std::size_t size, Location location) {
  carried_ = readInto(carry_, std::min(size, kMostCarried), location);
  readAhead_ = true;
}

std::size_t LineSource::readInto(char* to, std::size_t room, Location location) {
  std::int64_t count = os_.read(fd_, to, room);
  if (count < 0) endRunFor(count, location);
  if (count == 0) {
    finished_ = true;
    return 0;
  }
  std::size_t got = static_cast<std::size_t>(count);
  if (const void* stop = std::memchr(to, kEndOfFile, got); stop != nullptr) {  // nothing after it counts
    got = static_cast<std::size_t>(static_cast<const char*>(stop) - to);
    finished_ = true;
  }
  if (!endsDecided_) decideLineEnds(to, got);
  return got;
}

void LineSource::decideLineEnds(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == kCarriageReturn || bytes[i] == kLineFeed) {
      lineFeedEnds_ = ends_ == LineEnds::AsFirstLineEnd && bytes[i] == kLineFeed;
      endsDecided_ = true;
      return;
    }
  }
}

std::size_t LineSource::lastLineEnd(const LineBatch& batch, std::size_t from, std::size_t size) const {
  const char* bytes = batch.buffer_.get();
  // Looked for from the back: the unfinished line is short.
  for (std::size_t at = size; at-- > from;) {
    if (bytes[at] == kLineFeed && (lineFeedEnds_ || (at > 0 && bytes[at - 1] == kCarriageReturn))) return at + 1;
    if (bytes[at] == kCarriageReturn) return at + 1;  // a LF after it is looked at by the next read
  }
  return 0;
}

}  // namespace qvsum
