#include "logpass/line_classifier.h"

#include "textio/text_search.h"

namespace qvsum {
namespace {

// Removes whole copies of `Prefix` from the start, as long as there are any.
template <const std::string_view& Prefix>
std::string_view withoutLeading(std::string_view text) {
  while (text_search::startsAt<Prefix>(text, 0)) text.remove_prefix(Prefix.size());
  return text;
}

}  // namespace

LineEntries classifyAnyLine(std::string_view line) {
  LineEntries entries{false, false, line.substr(0, 0), line.substr(0, 0)};
  TextPositions found = findTexts<kTossMarker, kScanMarker>(line);
  std::string_view rest = line;  // the line as the toss test leaves it
  std::size_t scanAt = found.second;
  if (found.first != std::string_view::npos) {
    rest = withoutLeading<kTossPrefix>(line);
    entries.hasToss = true;
    entries.tossEntry = rest;
    // No scan marker starts inside a toss prefix: it has no "S".
    if (scanAt != std::string_view::npos) scanAt -= line.size() - rest.size();
  }
  // A message-base marker begins with the scan marker, so it can only lie
  // at or after the first scan marker.
  if (scanAt != std::string_view::npos && findText<kMessageBaseMarker>(rest, scanAt) == std::string_view::npos) {
    entries.hasScan = true;
    entries.scanEntry = withoutLeading<kScanMarker>(rest);
  }
  return entries;
}

}  // namespace qvsum
