// A tosser log made up for a test, together with everything a run should
// make of it: the list files of the log pass, the sorted files and the two
// report blocks. Lines are toss lines, scan lines and other lines in a mix
// chosen by a seed; area names carry a tag so that logs can be told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/report_blocks.h"

namespace qvsum::testing {

struct GeneratedLog {
  std::vector<std::string> lines;  // without terminators
  // Entries as the log pass writes them, in log order, and for every line
  // the number of each kind written before it.
  std::vector<std::string> tossEntries;
  std::vector<std::string> scanEntries;
  std::vector<std::size_t> tossBefore;
  std::vector<std::size_t> scanBefore;

  std::string text() const;  // every line ended by CR LF
  std::string tossListFile() const;
  std::string scanListFile() const;
  std::string sortedTossFile() const;
  std::string sortedScanFile() const;
  // The toss block, then the scan block; a kind without entries has none.
  std::vector<ReportBlock> expectedBlocks() const;
  // True when some prefix of the log gives exactly these list files.
  bool isPrefixOfListFiles(const std::string& tossList, const std::string& scanList) const;
};

enum class LogKinds { Both, TossOnly, ScanOnly, Neither };

// `lineCount` lines; `tag` goes into every area name. A kind left out gives
// other lines in place of its own.
GeneratedLog generateLog(std::uint32_t seed, std::size_t lineCount, const std::string& tag,
                         LogKinds kinds = LogKinds::Both);

}  // namespace qvsum::testing
