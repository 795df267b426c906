#include "textio/line_source.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/os_errors.h"

namespace qvsum {
namespace {

constexpr char kEndOfFile = 0x1A;
// An unfinished line of more bytes than this is too long, whatever follows.
constexpr std::size_t kLongestUnfinished = kMaxLineLength + 1;
// Read past a claimed batch at first, for the line that runs over its end;
// more only when that line is longer.
constexpr std::size_t kFirstOverrun = 4096;
constexpr std::size_t kUnknown = SIZE_MAX;

// Cuts `size` at a 0x1A at or after `from`; true when there is one.
bool cutAtEndOfFile(const char* bytes, std::size_t from, std::size_t& size) {
  if (from >= size) return false;
  const void* stop = std::memchr(bytes + from, kEndOfFile, size - from);
  if (stop == nullptr) return false;
  size = static_cast<std::size_t>(static_cast<const char*>(stop) - bytes);
  return true;
}

}  // namespace

void LineSource::failLongLine(Location location) const { fatalError(error::kLineTooLong, location, fileName_); }

bool LineSource::fill(LineBatch& batch, Location atLineStart, Location inLine) {
  if (longLineNext_) failLongLine(inLine);
  batch.startOver(false);
  std::memcpy(batch.buffer_.get(), carry_, carried_);
  std::size_t size = carried_;
  // Line ends are looked for from here: none lies in an unfinished line.
  std::size_t before = readAtOpening_ ? 0 : size;
  carried_ = 0;
  // The lines the first read gave go out before any other read is made.
  bool mayRead = !readAtOpening_;
  readAtOpening_ = false;
  for (;; before = size, mayRead = true) {
    if (mayRead && !finished_) {
      if (failedAfter_ < 0) endRunFor(failedAfter_, size == 0 ? atLineStart : inLine, fileName_);
      // A stream's next bytes may be long in coming: an empty batch goes
      // out first, so that the batches before it are taken before the wait.
      if (!seekable_ && !emptyHandedOut_ && !os_.readyToRead(fd_, 0)) {
        std::memcpy(carry_, batch.buffer_.get(), size);
        carried_ = size;
        emptyHandedOut_ = true;
        return true;
      }
      std::size_t limit = std::min(size + batch.readSize_, batch.capacity_);
      size += readInto(batch.buffer_.get() + size, limit - size, size == 0 ? atLineStart : inLine);
      if (lineFeedPending_ && size > 0) {  // the LF of the CR that ended the last batch
        lineFeedPending_ = false;
        if (batch.buffer_[0] == kLineFeed) std::memmove(batch.buffer_.get(), batch.buffer_.get() + 1, --size);
      }
      // A stream gives a read what has come so far: it is read on while it
      // has more at once, so a fast pipe fills whole batches and a slow one
      // hands out its lines as they come. What failure meets these reads
      // waits for the next batch, once the lines before it are out.
      while (!seekable_ && !finished_ && failedAfter_ == 0 && size < limit && os_.readyToRead(fd_, 0)) {
        size += readOn(batch.buffer_.get() + size, limit - size);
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
      emptyHandedOut_ = false;
      return true;
    }
    if (size > kLongestUnfinished) failLongLine(inLine);
  }
}

void LineSource::readAtOpening(std::size_t size, Location location) {
  carried_ = readInto(carry_, std::min(size, LineBatch::kMostCarried), location);
  readAtOpening_ = true;
}

std::size_t LineSource::readInto(char* to, std::size_t room, Location location) {
  std::int64_t count = os_.read(fd_, to, room);
  if (count < 0) endRunFor(count, location, fileName_);
  return took(to, static_cast<std::size_t>(count));
}

std::size_t LineSource::took(char* to, std::size_t got) {
  if (got == 0) {
    finished_ = true;
    return 0;
  }
  position_ += got;
  if (cutAtEndOfFile(to, 0, got)) finished_ = true;
  if (!endsDecided_) decideLineEnds(to, got);
  return got;
}

std::size_t LineSource::readOn(char* to, std::size_t room) {
  std::int64_t count = os_.read(fd_, to, room);
  if (count >= 0) return took(to, static_cast<std::size_t>(count));
  failedAfter_ = count;
  return 0;
}

void LineSource::decideLineEnds(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (startsLineEnd(bytes[i], true)) {  // the first that may end a line decides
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
    if (closesLineEnd(bytes, at, lineFeedEnds_)) return at + 1;  // a LF after a CR is looked at by the next read
  }
  return 0;
}

bool LineSource::claim(LineBatch& batch, Location atLineStart, Location inLine) {
  if (!claimingRanges_) {
    bool more = fill(batch, atLineStart, inLine);
    // The unfinished line is read again at its offset, with the rest.
    claimingRanges_ = seekable_ && more && endsDecided_ && !finished_ && !longLineNext_;
    if (claimingRanges_) {
      position_ -= carried_;
      carried_ = 0;
    }
    return more;
  }
  batch.startOver(true);
  batch.claimed_ = position_;
  position_ += batch.readSize_;
  batch.lineFeedEnds_ = lineFeedEnds_;
  return true;
}

// The batch's lines are those starting in its claimed range: from the
// first line start at or after the range's first byte, up to the first one
// at or after its end, for which the line that runs over the end is read
// too.
void LineSource::read(LineBatch& batch) const noexcept {
  if (!batch.claimedRange_) return;
  char* bytes = batch.buffer_.get();
  std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(batch.claimed_, LineBatch::kLookBack));
  std::uint64_t offset = batch.claimed_ - back;
  std::size_t end = back + batch.readSize_;       // the range's end in the buffer
  std::size_t longest = end + kMaxLineLength + 1;  // enough to see the end of any line that may be read
  std::size_t wanted = std::min(end + kFirstOverrun, longest);
  std::size_t size = 0;
  if (std::int64_t failure = readFully(offset, bytes, wanted, size); failure < 0) {
    batch.failure_ = failure;
    return;
  }
  bool fileEnds = size < wanted;
  fileEnds = cutAtEndOfFile(bytes, back, size) || fileEnds;

  std::size_t first = lineStartFrom(bytes, back, size, fileEnds);
  if (first >= end || first >= size) {  // no line starts in the range
    batch.endsFile_ = fileEnds && size <= end;
    return;
  }
  std::size_t next = size <= end ? size : lineStartFrom(bytes, end, size, fileEnds);
  if (next == kUnknown && size < longest) {  // the last line is long: the rest of it
    std::size_t more = 0;
    std::int64_t failure = readFully(offset + size, bytes + size, longest - size, more);
    if (failure < 0) {
      batch.failure_ = failure;
      batch.failedInLine_ = true;
    } else {
      std::size_t read = size;
      size += more;
      fileEnds = more < longest - read;
      fileEnds = cutAtEndOfFile(bytes, read, size) || fileEnds;
      next = lineStartFrom(bytes, end, size, fileEnds);
    }
  }
  if (next == kUnknown) {  // it runs on past any line's length, or was not read
    next = lineStartBefore(bytes, end, first);
    batch.longLineNext_ = batch.failure_ == 0;
  }
  batch.begin_ = first;
  batch.size_ = next - first;
  batch.endsFile_ = batch.failure_ == 0 && !batch.longLineNext_ && fileEnds && next >= size;
}

bool LineSource::finishBatch(const LineBatch& batch, Location atLineStart, Location inLine) const {
  if (batch.failure_ < 0) endRunFor(batch.failure_, batch.failedInLine_ ? inLine : atLineStart, fileName_);
  if (batch.longLineNext_) failLongLine(inLine);
  return !batch.endsFile_;
}

std::int64_t LineSource::readFully(std::uint64_t offset, char* to, std::size_t size, std::size_t& got) const {
  got = 0;
  while (got < size) {
    std::int64_t count = os_.readAt(fd_, offset + got, to + got, size - got);
    if (count < 0) return count;
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  return 0;
}

std::size_t LineSource::lineStartFrom(const char* bytes, std::size_t at, std::size_t size, bool fileEnds) const {
  if (at == 0) return 0;  // the file's first byte
  // Where the line ended by the CR or LF at `end` is followed by the next.
  auto after = [&](std::size_t end) {
    // A CR as the last byte read: a LF may follow it.
    if (bytes[end] == kCarriageReturn && end + 1 >= size && !fileEnds) return kUnknown;
    return pastLineEnd(bytes, end, size);
  };
  if (closesLineEnd(bytes, at - 1, lineFeedEnds_)) return after(at - 1);
  for (std::size_t end = at; end < size; ++end) {
    if (startsLineEnd(bytes[end], lineFeedEnds_)) return after(end);
  }
  return fileEnds ? size : kUnknown;
}

std::size_t LineSource::lineStartBefore(const char* bytes, std::size_t at, std::size_t lowest) const {
  for (std::size_t end = at; end-- > lowest;) {
    // The byte at `at` is read too: a LF there belongs to a CR before it.
    if (closesLineEnd(bytes, end, lineFeedEnds_)) return pastLineEnd(bytes, end, at + 1);
  }
  return lowest;
}

}  // namespace qvsum
