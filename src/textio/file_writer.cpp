/*
 * Gathers output in one buffer and passes it to the system through drain, the one place that
 * writes. flush ends the run on a failure, while flushQuietly returns it. After a failure failed_
 * stays set, and later text is dropped though column_ still counts it.
 */
#include "textio/file_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/failures.h"
#include "textio/fatal_error.h"
#include "textio/os_errors.h"

namespace qvsum {

FileWriter::FileWriter(Os& os, std::size_t bufferSize)
    : os_(os),
      capacity_(std::max<std::size_t>(bufferSize, 1)),
      buffer_(new char[capacity_]) {}

void FileWriter::writeBeyondBuffer(std::string_view text, Location location) {
  column_ += static_cast<std::int64_t>(text.size());
  if (fd_ < 0 || failed_) return;
  // With a capacity of 4 and 3 bytes held, a text of 6 gives up 1 byte, then 4, each time flushing
  // a full buffer, and its last byte stays behind. Text that just fills the buffer is kept, not
  // flushed.
  while (text.size() > capacity_ - used_) {  // fill it, and hand it on: more is coming
    std::size_t part = capacity_ - used_;
    if (part > 0) std::memcpy(buffer_.get() + used_, text.data(), part);
    used_ = capacity_;
    text.remove_prefix(part);
    flush(location);
  }
  if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void FileWriter::flush(Location location) {
  std::size_t size = used_;
  // Emptied before the write, so that a failure which throws leaves nothing to be sent a second
  // time.
  used_ = 0;
  drainOrFail(buffer_.get(), size, location);
}

std::int64_t FileWriter::flushQuietly() {
  std::size_t size = used_;
  used_ = 0;
  return drain(buffer_.get(), size);
}

std::int64_t FileWriter::drain(const char* bytes, std::size_t size) {
  if (fd_ < 0 || failed_) return 0;
  while (size > 0) {  // a short write is not a failure: ask for the rest
    std::int64_t written = os_.write(fd_, bytes, size);
    if (written == 0) written = diskFullFailure();  // took nothing: nowhere left to put it
    if (written < 0) {
      failed_ = true;
      return written;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

void FileWriter::drainOrFail(const char* bytes, std::size_t size, Location location) {
  std::int64_t result = drain(bytes, size);
  if (result < 0) endRunFor(result, location, fileName_);
}

}  // namespace qvsum
