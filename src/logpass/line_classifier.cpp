#include "logpass/line_classifier.h"

#include "textio/text_search.h"

namespace qvsum {
namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

// Removes whole copies of `Prefix` from the start, as long as there are
// any: a rest shorter than it is never changed. Known when built, so that
// its bytes are compared inline.
template <const std::string_view& Prefix>
std::string_view withoutLeadingCopies(std::string_view text) {
  while (text.starts_with(Prefix)) text.remove_prefix(Prefix.size());
  return text;
}

}  // namespace

LineEntries tossAndScanTests(std::string_view line) {
  // Empty entries that still point into the line: the pass copies from them
  // whether they are given or not.
  LineEntries entries{false, false, line.substr(0, 0), line.substr(0, 0)};
  // Both markers looked for in one pass over the line.
  TextPositions found = findTexts<kTossMarker, kScanMarker>(line);
  std::size_t scanAt = found.second;

  // The toss test: a line that holds the toss marker anywhere loses the
  // toss prefixes at its start, and what is left is its toss entry and the
  // line the scan test looks at.
  if (found.first != kNowhere) {
    std::string_view rest = withoutLeadingCopies<kTossPrefix>(line);
    // No scan marker starts inside a toss prefix (it holds no "S"), so the
    // one found is still there, as many bytes nearer the start as were cut.
    if (scanAt != kNowhere) scanAt -= line.size() - rest.size();
    line = rest;
    entries.hasToss = true;
    entries.tossEntry = line;
  }

  // The scan test: a line that holds the scan marker anywhere and no
  // message-base marker loses the scan markers at its start, and what is
  // left is its scan entry. A message-base marker begins with the scan
  // marker, so it can only start at or after the first one.
  if (scanAt != kNowhere && findText<kMessageBaseMarker>(line, scanAt) == kNowhere) {
    entries.hasScan = true;
    entries.scanEntry = withoutLeadingCopies<kScanMarker>(line);
  }
  return entries;
}

}  // namespace qvsum
