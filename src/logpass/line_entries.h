// What a log line contributes: a toss entry (the line holds "Processing
// Message in"), a scan entry (it holds "Scanning " but not "Scanning
// Message Base"), both, or nothing. The entries are views into the line,
// also those of a kind the line does not give, so that they can be copied
// without asking which kind the line gave.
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

}  // namespace qvsum
