// What a log line contributes: a toss entry (the line holds "Processing
// Message in"), a scan entry (it holds "Scanning " but not "Scanning
// Message Base"), both, or nothing. The entries are views into the line,
// also those of a kind the line does not give.
#pragma once

#include <string_view>

#include "textio/blanks.h"
#include "textio/text_search.h"

namespace qvsum {

inline constexpr std::string_view kTossMarker = "Processing Message in";
inline constexpr std::string_view kTossPrefix = "Processing Message in ";
inline constexpr std::string_view kScanMarker = "Scanning ";
inline constexpr std::string_view kMessageBaseMarker = "Scanning Message Base";

struct LineEntries {
  bool hasToss = false;
  bool hasScan = false;
  std::string_view tossEntry;
  std::string_view scanEntry;
};

// Any line, found by searching for the markers: what classifyLine gives
// for the lines its shortcut does not decide.
LineEntries classifyAnyLine(std::string_view line);

// The toss test, then the scan test on the line as the toss test left it;
// `line` is a log line without its leading blanks. Inline: a call, with
// the entries passed back through memory, would add about a quarter to a
// usual line's classifying.
inline LineEntries classifyLine(std::string_view line) {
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
