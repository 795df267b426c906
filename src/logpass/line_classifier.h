// What a log line contributes: a toss entry (the line holds "Processing
// Message in"), a scan entry (it holds "Scanning " but not "Scanning
// Message Base"), both, or nothing. The entries are views into the line,
// also those of a kind the line does not give.
#pragma once

#include <string_view>

#include "textio/blanks.h"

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

// The toss test, then the scan test on the line as the toss test left it;
// `line` is a log line without its leading blanks.
LineEntries classifyLine(std::string_view line);

}  // namespace qvsum
