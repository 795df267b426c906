// The output side of a file opened for writing or appending: text goes into
// a buffer that is handed to the system when it is full and more comes, and
// when the file is flushed or closed. A failure leaves in the file every
// byte the system took; the rest is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/os.h"
#include "textio/byte_words.h"
#include "base/locations.h"

namespace qvsum {

class FileWriter {
 public:
  // Allocates the buffer, so it may throw std::bad_alloc. Until a
  // descriptor is attached the writer keeps nothing (an output device).
  FileWriter(Os& os, std::size_t bufferSize);
  // `fileName` is what its failures name; it must last while the file is
  // written.
  void attach(int fd, std::string_view fileName) {
    fd_ = fd;
    fileName_ = fileName;
  }

  void write(std::string_view text, Location location) {
    if (text.size() <= capacity_ - used_ && fd_ >= 0 && !failed_) {  // the usual case: it fits
      column_ += static_cast<std::int64_t>(text.size());
      copyBytes(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    writeBeyondBuffer(text, location);
  }
  void endLine(Location location) {
    if (capacity_ - used_ >= 2 && fd_ >= 0 && !failed_) {
      buffer_[used_] = '\r';
      buffer_[used_ + 1] = '\n';
      used_ += 2;
    } else {
      writeBeyondBuffer("\r\n", location);
    }
    column_ = 0;
  }
  // Bytes written since the last line end.
  std::int64_t column() const { return column_; }
  void flush(Location location);
  // 0, or the Os failure; never ends the run.
  std::int64_t flushQuietly();

 private:
  void writeBeyondBuffer(std::string_view text, Location location);
  std::int64_t drain(const char* bytes, std::size_t size);
  void drainOrFail(const char* bytes, std::size_t size, Location location);

  Os& os_;
  int fd_ = -1;
  std::string_view fileName_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::int64_t column_ = 0;
  bool failed_ = false;
};

}  // namespace qvsum
