// The output side of a file opened for writing or appending: text goes into
// a buffer that is handed to the system when it is full and more comes, and
// when the file is flushed or closed. So the system gets the bytes in whole
// buffers, wherever the items they hold begin and end. A failure leaves in the file every byte the system
// took; the rest is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/os.h"
#include "textio/locations.h"

namespace qvsum {

class FileWriter {
 public:
  // Allocates the buffer, so it may throw std::bad_alloc. Until a
  // descriptor is attached the writer keeps nothing (an output device).
  FileWriter(Os& os, std::size_t bufferSize);
  void attach(int fd) { fd_ = fd; }

  void write(std::string_view text, Location location) {
    if (text.size() <= capacity_ - used_ && fd_ >= 0 && !failed_) {  // the usual case: it fits
      column_ += static_cast<std::int64_t>(text.size());
      if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    writeBeyondBuffer(text, location);
  }
  void endLine(Location location) {
    write("\r\n", location);
    column_ = 0;
  }
  // write(text) then endLine(), one check for both when they fit.
  void writeLine(std::string_view text, Location textLocation, Location endLocation) {
    std::size_t lineSize = text.size() + 2;
    if (lineSize <= capacity_ - used_ && fd_ >= 0 && !failed_) {
      char* line = buffer_.get() + used_;
      if (!text.empty()) std::memcpy(line, text.data(), text.size());
      line[text.size()] = '\r';
      line[text.size() + 1] = '\n';
      used_ += lineSize;
      column_ = 0;
      return;
    }
    write(text, textLocation);
    endLine(endLocation);
  }
  // writeLine(text) `times` times over; the copies that fit in the buffer
  // are made from the first by doubling, not one by one.
  void writeLines(std::string_view text, std::uint64_t times, Location location);
  // See TextFile::writeBytes.
  void writeBytes(std::string_view bytes, Location location) {
    write(bytes, location);
    std::size_t lineFeed = bytes.rfind('\n');
    if (lineFeed != std::string_view::npos) column_ = static_cast<std::int64_t>(bytes.size() - lineFeed - 1);
  }
  std::size_t roomBeforeFlush() const { return fd_ < 0 || failed_ ? SIZE_MAX : capacity_ - used_; }
  // Bytes written since the last line end.
  std::int64_t column() const { return column_; }
  void flush(Location location);
  // 0, or the negative errno of the failure; never ends the run.
  std::int64_t flushQuietly();

 private:
  void writeBeyondBuffer(std::string_view text, Location location);
  std::int64_t drain(const char* bytes, std::size_t size);
  void drainOrFail(const char* bytes, std::size_t size, Location location);

  Os& os_;
  int fd_ = -1;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::int64_t column_ = 0;
  bool failed_ = false;
};

}  // namespace qvsum
