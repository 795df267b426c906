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
  LineEntries entries;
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
  // The usual lines of a log, told apart from where the first two bytes of
  // the markers start, without a branch on which kind a line is (a log
  // mixes them at random): no marker at all; the toss prefix at the start
  // and no other marker; the scan marker at the start and no other.
  text_search::PairBits64 pairs = pairsInFirst48<kTossMarker, kScanMarker>(line);
  bool exact = line.size() < 48;
  bool tossLine = pairs.first == 1 && pairs.second == 0 && text_search::startsAt<kTossPrefix>(line, 0);
  bool scanLine = pairs.first == 0 && pairs.second == 1 && text_search::startsAt<kScanMarker>(line, 0);
  bool plainLine = pairs.first == 0 && pairs.second == 0;
  if (!exact || !(tossLine | scanLine | plainLine)) return classifyAnyLine(line);
  LineEntries entries;
  entries.hasToss = tossLine;
  entries.tossEntry = line.substr(tossLine ? kTossPrefix.size() : 0);
  entries.hasScan = scanLine & !text_search::startsAt<kMessageBaseMarker>(line, 0);
  entries.scanEntry = line.substr(scanLine ? kScanMarker.size() : 0);
  return entries;
}

}  // namespace qvsum
