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

// Any line, found by searching for the markers.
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

}  // namespace

LineEntries classifyLine(std::string_view line) {
  // The usual lines of a log, told apart without a branch on which kind a
  // line is (a log mixes them at random): those where the first two bytes
  // of a marker start nowhere but at the line's start. There only the
  // markers that start the line count, and no prefix comes twice.
  if (line.size() < kShortestWindowed || line.size() > kLongestWindowed ||
      pairsAfterFirst<kTossMarker, kScanMarker>(line)) {
    return classifyAnyLine(line);
  }
  TextHead head = headOf(line);
  bool scanMarker = startsWith<kScanMarker>(head);
  // Cut by arithmetic, not by a choice: a choice would become a branch.
  std::size_t tossCut = kTossPrefix.size() * startsWith<kTossPrefix>(head);
  std::size_t scanCut = kScanMarker.size() * scanMarker;
  LineEntries entries;
  entries.hasToss = startsWith<kTossMarker>(head);
  entries.tossEntry = {line.data() + tossCut, line.size() - tossCut};
  entries.hasScan = scanMarker & !startsWith<kMessageBaseMarker>(head);
  entries.scanEntry = {line.data() + scanCut, line.size() - scanCut};
  return entries;
}

}  // namespace qvsum
