/*
 * Makes up a log from a seed and works out what a run should leave behind. generateLog notes the
 * entries each line gives as it writes the line, along with how many came before it. The other
 * methods build the list files, sorted files and report blocks from those notes alone, without
 * reading the log text again.
 */
#include "support/generated_log.h"

#include <algorithm>
#include <map>

namespace qvsum::testing {
namespace {

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// An unfinished last line is not counted; the text rebuilt from whole entries then comes out
// shorter and the comparison in isPrefixOfListFiles fails.
std::size_t countLines(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++count;
  return count;
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The scan entry's area: up to its first ".".
std::string scanArea(const std::string& entry) { return entry.substr(0, entry.find('.')); }

// One area line per run of equal sorted names; the scan kind shows each
// run less one.
ReportBlock blockOf(const std::vector<std::string>& sorted, bool scan) {
  // The map keeps names in the same byte order as std::sort, so the areas come out in sorted
  // order.
  std::map<std::string, std::int64_t> runs;
  for (const std::string& name : sorted) ++runs[name];
  ReportBlock block;
  block.title = scan ? "Message Areas Scanned" : "Message Areas Tossed";
  block.totalLabel = scan ? "Total Messages Scanned:" : "Total Messages Tossed:";
  for (const auto& [name, count] : runs) {
    // Three equal scan names show 2; a name that occurs once shows 0 but still gets its area line.
    std::int64_t value = scan ? count - 1 : count;
    block.areas.push_back({name, value});
    block.total += value;
  }
  return block;
}

}  // namespace

std::string GeneratedLog::text() const { return joinedLines(lines); }
std::string GeneratedLog::tossListFile() const { return joinedLines(tossEntries); }
std::string GeneratedLog::scanListFile() const { return joinedLines(scanEntries); }
std::string GeneratedLog::sortedTossFile() const { return joinedLines(sortedNames(tossEntries)); }

std::string GeneratedLog::sortedScanFile() const {
  std::vector<std::string> areas;
  // Cut before sorting, so "AREA_x_3.MSG (12 msgs)" is sorted as "AREA_x_3" and the message count
  // has no say in the order.
  for (const std::string& entry : scanEntries) areas.push_back(scanArea(entry));
  return joinedLines(sortedNames(areas));
}

std::vector<ReportBlock> GeneratedLog::expectedBlocks() const {
  std::vector<ReportBlock> blocks;
  if (!tossEntries.empty()) blocks.push_back(blockOf(sortedNames(tossEntries), false));
  std::vector<std::string> areas;
  for (const std::string& entry : scanEntries) areas.push_back(scanArea(entry));
  if (!areas.empty()) blocks.push_back(blockOf(sortedNames(areas), true));
  return blocks;
}

bool GeneratedLog::isPrefixOfListFiles(const std::string& tossList, const std::string& scanList) const {
  std::size_t tosses = countLines(tossList);
  std::size_t scans = countLines(scanList);
  // Must come before the ranges below, which would otherwise run past the end of the entries.
  if (tosses > tossEntries.size() || scans > scanEntries.size()) return false;
  if (joinedLines({tossEntries.begin(), tossEntries.begin() + tosses}) != tossList) return false;
  if (joinedLines({scanEntries.begin(), scanEntries.begin() + scans}) != scanList) return false;
  // Both from the same number of lines read.
  if (tosses == tossEntries.size() && scans == scanEntries.size()) return true;
  // Row `line` holds the counts after that many lines. For a toss line followed by a scan line the
  // rows are (0,0) and (1,0), so one scan without a toss is refused. The counts of the whole log
  // have no row, hence the separate test above.
  for (std::size_t line = 0; line < lines.size(); ++line) {
    if (tossBefore[line] == tosses && scanBefore[line] == scans) return true;
  }
  return false;
}

// The tag must hold no ".", because scanArea cuts an entry at its first one.
GeneratedLog generateLog(std::uint32_t seed, std::size_t lineCount, const std::string& tag, LogKinds kinds) {
  bool withToss = kinds == LogKinds::Both || kinds == LogKinds::TossOnly;
  bool withScan = kinds == LogKinds::Both || kinds == LogKinds::ScanOnly;
  GeneratedLog log;
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same log on every system. The low
    // bits of such a generator repeat after short cycles, and the remainders taken below would
    // show it; the shift drops them.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (std::size_t i = 0; i < lineCount; ++i) {
    // Noted before the line is made, so a line's own entry is not in its counts.
    log.tossBefore.push_back(log.tossEntries.size());
    log.scanBefore.push_back(log.scanEntries.size());
    std::uint32_t pick = next();
    std::string area = "AREA_" + tag + "_" + std::to_string(next() % 7);
    std::uint32_t kind = pick % 4;
    // A toss line uses no further draw, so leaving tosses out keeps the remaining lines the same.
    // A scan line draws once more for its message count, so leaving scans out changes the lines
    // that follow.
    if ((kind == 0 && !withToss) || (kind == 1 && !withScan)) kind = 2;
    switch (kind) {
      case 0:
        log.lines.push_back("Processing Message in " + area);
        log.tossEntries.push_back(area);
        break;
      case 1: {
        std::string entry = area + ".MSG (" + std::to_string(next() % 50) + " msgs)";
        log.lines.push_back("Scanning " + entry);
        log.scanEntries.push_back(entry);
        break;
      }
      case 2: log.lines.push_back(" 12:00:0" + std::to_string(i % 10) + " Tossing packet 0000ab.pkt"); break;
      // Begins like a scan line but records no entry, so a run must not take it for one.
      default: log.lines.push_back("Scanning Message Base"); break;
    }
  }
  return log;
}

}  // namespace qvsum::testing
