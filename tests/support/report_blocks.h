// Reads a report file back into its blocks, refusing anything that is not a
// sequence of whole blocks: a test of an interrupted or concurrent run can
// then tell a complete block from a torn or mixed one.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvsum::testing {

struct ReportBlock {
  std::string title;  // "Message Areas Tossed" or "Message Areas Scanned"
  std::vector<std::pair<std::string, std::int64_t>> areas;
  std::string totalLabel;
  std::int64_t total = 0;

  bool operator==(const ReportBlock&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReportBlock& block);

struct ParsedReport {
  std::vector<ReportBlock> blocks;
  std::string problem;  // empty when the text is whole blocks only
};

// Area names must be at most 35 bytes with no blank at their end (the names
// the tests make), so that each area line holds name and count.
ParsedReport parseReport(std::string_view text);

}  // namespace qvsum::testing
