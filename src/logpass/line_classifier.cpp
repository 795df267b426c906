#include "logpass/line_classifier.h"

namespace qvsum {
namespace {

// Removes whole copies of `prefix` from the start, as long as there are any.
std::string_view withoutLeading(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

}  // namespace

LineEntries classifyLine(std::string_view line) {
  std::size_t firstNonBlank = line.find_first_not_of(' ');
  line.remove_prefix(firstNonBlank == std::string_view::npos ? line.size() : firstNonBlank);

  LineEntries entries;
  if (line.find(kTossMarker) != std::string_view::npos) {
    line = withoutLeading(line, kTossPrefix);  // the scan test sees the line as left here
    entries.hasToss = true;
    entries.tossEntry = line;
  }
  if (line.find(kScanMarker) != std::string_view::npos &&
      line.find(kMessageBaseMarker) == std::string_view::npos) {
    entries.hasScan = true;
    entries.scanEntry = withoutLeading(line, kScanMarker);
  }
  return entries;
}

}  // namespace qvsum
