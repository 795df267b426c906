// The lines of a stretch of bytes read (see LineReader::forEachSpan), cut
// into pieces at line ends so that the pieces can be looked at side by
// side, and the lines of each piece exactly as the line reader would give
// them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "textio/line_stops.h"

namespace qvsum {

enum class PieceEnd {
  Lines,        // every line was looked at
  FileEnded,    // at a 0x1A
  LineTooLong,  // at a line longer than the line reader takes
};

struct PieceLines {
  std::size_t taken = 0;  // the bytes of the lines looked at, terminators included
  PieceEnd end = PieceEnd::Lines;
};

// Cuts `bytes` into at most `pieces` pieces of about the same size, each
// ending after a CR (and the LF after it); the last takes the rest. Fills
// `starts` with each piece's start and, last, the end of the bytes.
inline void cutAtLineEnds(std::string_view bytes, std::size_t pieces, std::vector<std::size_t>& starts) {
  starts.assign(1, 0);
  for (std::size_t i = 1; i < pieces; ++i) {
    std::size_t from = std::max(bytes.size() / pieces * i, starts.back());
    const void* found = std::memchr(bytes.data() + from, line_stops::kCarriageReturn, bytes.size() - from);
    if (found == nullptr) break;
    std::size_t next = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
    if (next < bytes.size() && bytes[next] == line_stops::kLineFeed) ++next;
    if (next >= bytes.size()) break;
    starts.push_back(next);
  }
  starts.push_back(bytes.size());
}

// Hands `visit(std::string_view line, LineMarks marks)` the lines of
// bytes[0, size), which starts at a line's start: every line ended by a CR
// (with the LF after it when `size` holds it) or by a 0x1A, and, when
// `fileEnds`, the rest as the last line if not empty. Stops before a line
// longer than `longest`. `stops` has room for line_stops::kBatch +
// kBlock, `marks` for line_stops::marksFor(size).
template <class Marks, class Visit>
PieceLines forEachPieceLine(const char* bytes, std::size_t size, bool fileEnds, std::size_t longest,
                            std::uint32_t* stops, BlockMarks* marks, Visit&& visit) {
  using namespace line_stops;
  std::size_t lineStart = 0;
  std::size_t blocks = (size + kBlock - 1) / kBlock;
  for (std::size_t block = 0; block < blocks;) {
    std::size_t count;
    block = list<Marks>(bytes, size, block, lineStart, stops, marks, count);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t stop = stops[i];
      std::size_t length = stop - lineStart;
      if (length > longest) return {lineStart, PieceEnd::LineTooLong};
      if (bytes[stop] == kEndOfFile) {  // nothing after it counts
        if (length > 0) visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(marks, lineStart, length));
        return {stop, PieceEnd::FileEnded};
      }
      visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(marks, lineStart, length));
      std::size_t next = stop + 1;
      if (next < size && bytes[next] == kLineFeed) ++next;
      lineStart = next;
    }
  }
  if (!fileEnds || lineStart == size) return {lineStart, PieceEnd::Lines};
  std::size_t length = size - lineStart;  // the last line, without terminator
  if (length > longest) return {lineStart, PieceEnd::LineTooLong};
  visit(std::string_view(bytes + lineStart, length), marksOf<Marks>(marks, lineStart, length));
  return {size, PieceEnd::Lines};
}

}  // namespace qvsum
