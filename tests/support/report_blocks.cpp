/*
 * Cuts the whole text into CR LF lines, then walks them block by block: header, title, area lines
 * up to the underline, and total, with empty lines at fixed places. The first departure ends the
 * walk with a problem, and blocks already read stay in the result. An empty text gives no blocks
 * and no problem.
 */
#include "support/report_blocks.h"

#include <regex>

namespace qvsum::testing {
namespace {

const std::string kIndent(9, ' ');
const std::string kUnderline = std::string(44, ' ') + "----";

// The count field from column 45: four positions, or "%" and the digits.
bool parseCount(std::string_view field, std::int64_t& value) {
  static const std::regex kField("( *-?[0-9]+|%-?[0-9]+)");
  std::string text(field);
  if (!std::regex_match(text, kField)) return false;
  // Without "%" the field must fill its four positions: "   7" and "1234" pass, "12345" does not
  // and has to come as "%12345".
  if (text[0] != '%' && text.size() != 4) return false;
  value = std::stoll(text[0] == '%' ? text.substr(1) : text);
  return true;
}

// "name ... count": the name from column 10, the count from column 45.
bool parseLabelled(const std::string& line, std::string& label, std::int64_t& value) {
  // 48 is the 44 columns before the count plus its four positions.
  if (line.size() < 48 || line.compare(0, 9, kIndent) != 0) return false;
  std::string name = line.substr(9, 35);
  // For a name of blanks only, npos + 1 wraps to 0 and the whole name is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  label = name;
  return parseCount(std::string_view(line).substr(44), value);
}

}  // namespace

// Writes a block on one line for test messages, for instance "{Message Areas Tossed: A=2 B=1;
// Total Messages Tossed: 3}".
std::ostream& operator<<(std::ostream& out, const ReportBlock& block) {
  out << "{" << block.title << ":";
  for (const auto& [name, value] : block.areas) out << " " << name << "=" << value;
  return out << "; " << block.totalLabel << " " << block.total << "}";
}

ParsedReport parseReport(std::string_view text) {
  static const std::regex kHeader(
      " ----- QVSUM v1\\.0 report for [0-9]{2}-[0-9]{2}-[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}");
  ParsedReport report;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // Text cut off inside a line is refused before any block is read, so no blocks come back with
    // it.
    if (end == std::string_view::npos) {
      report.problem = "the report ends inside a line";
      return report;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  std::size_t at = 0;
  auto fail = [&](const std::string& what) {
    report.problem = what + " at report line " + std::to_string(at + 1);
    return report;
  };
  // Gives null once the lines run out, which is why the conditions below test the pointer before
  // using it. The pointers stay valid because `lines` no longer grows. The header alone needs no
  // test, as the loop condition has just made sure of a line.
  auto next = [&]() -> const std::string* { return at < lines.size() ? &lines[at++] : nullptr; };
  while (at < lines.size()) {
    ReportBlock block;
    const std::string* line = next();
    if (!std::regex_match(*line, kHeader)) return fail("no block header");
    if ((line = next()) == nullptr || !line->empty()) return fail("no empty line after the header");
    if ((line = next()) == nullptr || line->compare(0, 9, kIndent) != 0) return fail("no title");
    block.title = line->substr(9);
    if ((line = next()) == nullptr || !line->empty()) return fail("no empty line after the title");
    for (;;) {
      if ((line = next()) == nullptr) return fail("the block ends in its area lines");
      // Looked for before parsing, since the underline would fail as an area line.
      if (*line == kUnderline) break;
      std::pair<std::string, std::int64_t> area;
      if (!parseLabelled(*line, area.first, area.second)) return fail("a bad area line");
      block.areas.push_back(area);
    }
    if ((line = next()) == nullptr || !parseLabelled(*line, block.totalLabel, block.total)) {
      return fail("no total line");
    }
    if ((line = next()) == nullptr || !line->empty()) return fail("no empty line after the total");
    report.blocks.push_back(block);
  }
  return report;
}

}  // namespace qvsum::testing
