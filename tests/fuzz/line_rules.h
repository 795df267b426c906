// The line rules and the classifier's steps in their plainest form, one
// byte at a time and written without the program's code: what the fuzz
// targets hold the line source, the text file and the classifier to.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "logpass/line_classifier.h"

namespace qvsum::fuzz {

inline constexpr std::size_t kLongestLine = 32'750;

struct ExpectedLines {
  std::vector<std::string_view> lines;  // the lines that can be read, in order
  std::vector<std::size_t> lineEnds;     // per line, the offset after its line end (or the end)
  bool tooLong = false;                 // after them comes a line of more than kLongestLine bytes
  bool lineFeedEnds = false;            // a lone LF ends a line too
  std::size_t unfinished = 0;           // bytes after the last line end, before the end
};

// The lines of `bytes` read from the start: a CR ends a line and takes one
// LF right after it along; a lone LF is data, unless `asFirstLineEnd` and
// the first line end is a lone LF; the first 0x1A ends the file. With
// `lastLineCounts`, the bytes after the last line end are a line too (the
// file's end); without, they are only counted (a read failed there).
ExpectedLines expectedLines(std::string_view bytes, bool asFirstLineEnd, bool lastLineCounts);

// What a line as read gives: leading blanks off, the toss test (anywhere
// in the line; whole toss prefixes off the start), then the scan test on
// what the toss test left (anywhere, no message-base marker; whole scan
// markers off the start).
LineEntries expectedEntries(std::string_view line);

}  // namespace qvsum::fuzz
