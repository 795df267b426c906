// Reads the lines of a file opened for reading, out of one large buffer:
// a line ends at CR, a LF right after that CR (even in the next read) is
// part of the terminator, a lone LF is data, and a 0x1A byte ends the file.
// Lines are handed out as views into the buffer, valid until the next call;
// no line costs an allocation.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/os.h"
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
  bool atEnd(Location location);
  // At the end: error 62. Longer than kMaxLineLength: error 15.
  std::string_view readLine(Location location);

 private:
  // Reads more; false when the file has no more bytes to give.
  bool fill(Location location);
  void skipPendingLineFeed(Location location);

  Os& os_;
  int fd_ = -1;
  std::size_t chunk_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // next unread byte
  std::size_t end_ = 0;    // end of the bytes read (never past a 0x1A)
  bool finished_ = false;  // the file gave its last byte, or a 0x1A was met
  bool pendingLineFeed_ = false;
};

}  // namespace qvsum
