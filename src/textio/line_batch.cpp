#include "textio/line_batch.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvsum {
namespace {

// The most bytes of copies a run of equal lines compares at once.
constexpr std::size_t kLargestCopiesPiece = 64 * 1024;

}  // namespace

LineBatch::LineBatch(std::size_t readSize)
    : readSize_(readSize > 0 ? readSize : 1),
      capacity_(readSize_ + kMostCarried + kLookBack),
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

}  // namespace qvsum
