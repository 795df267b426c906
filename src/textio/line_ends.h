// Where lines end, for every reader of lines: a line ends at a CR, and a LF
// right after that CR belongs to its line end; a lone LF is data, unless the
// file has Unix line ends (`lineFeedEnds`): there a LF ends a line too.
#pragma once

#include <cstddef>

namespace qvsum {

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';

// Whether `byte` starts a line end wherever it stands.
constexpr bool startsLineEnd(char byte, bool lineFeedEnds) {
  return byte == kCarriageReturn || (lineFeedEnds && byte == kLineFeed);
}

// Whether bytes[at] is the last byte of a line end: one that starts it, or
// the LF right after a CR.
inline bool closesLineEnd(const char* bytes, std::size_t at, bool lineFeedEnds) {
  return startsLineEnd(bytes[at], lineFeedEnds) || (bytes[at] == kLineFeed && at > 0 && bytes[at - 1] == kCarriageReturn);
}

// Where the next line starts after the line end that starts at bytes[at],
// of `size` bytes: past the LF of a CR LF.
inline std::size_t pastLineEnd(const char* bytes, std::size_t at, std::size_t size) {
  std::size_t next = at + 1;
  return bytes[at] == kCarriageReturn && next < size && bytes[next] == kLineFeed ? next + 1 : next;
}

}  // namespace qvsum
