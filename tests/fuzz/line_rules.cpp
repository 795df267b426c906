/*
 * Cuts a byte string into lines and finds the toss and scan entries of one line with plain byte
 * loops. The lines and entries it gives are views into the caller's bytes, which must outlive
 * them. Lines are stored through addLine, which keeps the length limit; the entries come from the
 * word helpers, and the toss test has to run first because the scan test works on what it leaves.
 */
#include "line_rules.h"

namespace qvsum::fuzz {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = 0x1A;

// False tells the caller to stop: a line of 32,750 bytes is still stored, one of 32,751 only sets
// tooLong.
bool addLine(ExpectedLines& expected, std::string_view line) {
  if (line.size() > kLongestLine) {
    expected.tooLong = true;
    return false;
  }
  expected.lines.push_back(line);
  return true;
}

bool occursAt(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text[at + i] != word[i]) return false;
  }
  return true;
}

bool contains(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (occursAt(text, at, word)) return true;
  }
  return false;
}

// The word must not be empty: it would match at every turn and the loop would not end.
std::string_view withoutLeadingCopies(std::string_view text, std::string_view word) {
  while (occursAt(text, 0, word)) text.remove_prefix(word.size());
  return text;
}

}  // namespace

ExpectedLines expectedLines(std::string_view bytes, bool asFirstLineEnd, bool lastLineCounts) {
  ExpectedLines expected;
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != kCtrlZ) ++end;
  // The first line end alone decides: in "a\r\nb\nc" it is a CR, so "b\nc" stays one line.
  for (std::size_t at = 0; at < end; ++at) {
    if (bytes[at] == kCr || bytes[at] == kLf) {
      expected.lineFeedEnds = asFirstLineEnd && bytes[at] == kLf;
      break;
    }
  }
  std::size_t start = 0;
  for (std::size_t at = 0; at < end; ++at) {
    bool lineEnd = bytes[at] == kCr || (bytes[at] == kLf && expected.lineFeedEnds);
    if (!lineEnd) continue;
    if (!addLine(expected, bytes.substr(start, at - start))) return expected;
    // Without this step the LF of a CR LF pair would begin the next line.
    if (bytes[at] == kCr && at + 1 < end && bytes[at + 1] == kLf) ++at;
    start = at + 1;
    expected.lineEnds.push_back(start);
  }
  expected.unfinished = end - start;
  if (lastLineCounts && start < end && addLine(expected, bytes.substr(start, end - start))) {
    expected.lineEnds.push_back(end);
  }
  return expected;
}

LineEntries expectedEntries(std::string_view line) {
  while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  LineEntries expected;
  // Tested without the trailing blank but taken off with it, so "Processing Message inX" is an
  // entry that keeps its whole text.
  if (contains(line, "Processing Message in")) {
    line = withoutLeadingCopies(line, "Processing Message in ");
    expected.hasToss = true;
    expected.tossEntry = line;
  }
  if (contains(line, "Scanning ") && !contains(line, "Scanning Message Base")) {
    expected.hasScan = true;
    expected.scanEntry = withoutLeadingCopies(line, "Scanning ");
  }
  return expected;
}

}  // namespace qvsum::fuzz
