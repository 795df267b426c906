// What a log line contributes: a toss entry (the line held "Processing
// Message in"), a scan entry (it held "Scanning " but not "Scanning Message
// Base"), both, or nothing. The entries are views into the line.
#pragma once

#include <string_view>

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

// `line` as read, leading blanks included.
LineEntries classifyLine(std::string_view line);

}  // namespace qvsum
