/*
 * Keeps one sample log as a table of lines with the entries they yield, and derives from it the
 * log file, the unsorted lists and the part of a list due after a given number of log bytes. The
 * sorted lists and report blocks are spelled out by hand, so a change to the table must be carried
 * into them. After prepareSweepFolder and a run, the two problem functions judge the screen or a
 * file's content and return an empty string when it fits.
 */
#include "support/sweep_fixture.h"

#include <algorithm>
#include <string>

#include "support/temp_dir.h"
#include "base/locations.h"

namespace qvsum::testing {
namespace {

struct LogLine {
  std::string_view bytes;  // the line with its terminator
  const char* tossEntry;   // nullptr: none
  // The name as the log spells it, extension included. The sorted list drops the extension, so
  // ECHO1.MSG and ECHO1.BAK both become ECHO1 there.
  const char* scanEntry;
};

constexpr std::string_view kLongName = "AREA_NAME_THAT_IS_FORTY_CHARACTERS_LONG!";

// Each line with the entries it gives.
const std::vector<LogLine>& logLines() {
  // Order and exact bytes matter: listEntriesWithin adds up the lengths from the top, so a longer
  // or extra line shifts the point at which later entries appear.
  static const std::vector<LogLine> lines = {
      {"Quorvex 2.1 started, lone\nline feed inside\r\n", nullptr, nullptr},
      {"  Processing Message in GENERAL\r\n", "GENERAL", nullptr},
      {"Processing Message in SYSOP\r", "SYSOP", nullptr},
      {"Processing Message in GENERAL\r\n", "GENERAL", nullptr},
      {"Processing Message in AREA_NAME_THAT_IS_FORTY_CHARACTERS_LONG!\r\n",
       "AREA_NAME_THAT_IS_FORTY_CHARACTERS_LONG!", nullptr},
      {"Scanning ECHO1.MSG\r\n", nullptr, "ECHO1.MSG"},
      {"Scanning Message Base\r\n", nullptr, nullptr},
      {"Processing Message in TECHTALK\r\n", "TECHTALK", nullptr},
      {"   Scanning ECHO2\r", nullptr, "ECHO2"},
      {"Scanning ECHO1.MSG\r\n", nullptr, "ECHO1.MSG"},
      {"Processing Message in GENERAL\r\n", "GENERAL", nullptr},
      {"Processing Message in TECHTALK\r\n", "TECHTALK", nullptr},
      {"Scanning LOCAL.AREA\r\n", nullptr, "LOCAL.AREA"},
      {"Scanning LOCAL.X\r\n", nullptr, "LOCAL.X"},
      {"Scanning ECHO1.BAK\r\n", nullptr, "ECHO1.BAK"},
      {"Done.\r\n", nullptr, nullptr},
  };
  return lines;
}

// Never read: everything from the 0x1A on.
constexpr std::string_view kBehindEnd = "\x1aProcessing Message in NEVER\r\n";

std::string logText() {
  std::string text;
  for (const LogLine& line : logLines()) text += line.bytes;
  text += kBehindEnd;
  return text;
}

std::string entryLines(const std::vector<std::string_view>& entries) {
  std::string text;
  for (std::string_view entry : entries) {
    text += entry;
    text += "\r\n";
  }
  return text;
}

}  // namespace

// The paths are relative, so the target folder must already be the current one. Both files are
// replaced, which undoes what a previous run appended to the report; list files stay as they are.
void prepareSweepFolder() {
  writeFile(std::string(kSweepLogFile), logText());
  writeFile(std::string(kReportFile), earlierReport());
}

const std::string& earlierReport() {
  static const std::string text =
      " ----- QVSUM v1.0 report for 03-06-1995 at 20:59:58\r\n"
      "\r\n"
      "         Message Areas Tossed\r\n"
      "\r\n"
      "         NETMAIL                               1\r\n"
      "                                            ----\r\n"
      "         Total Messages Tossed:                1\r\n"
      "\r\n";
  return text;
}

// The counts follow from logLines: GENERAL three times, TECHTALK twice, SYSOP and the long name
// once make 7.
const std::string& tossBlock() {
  static const std::string text =
      " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n"
      "\r\n"
      "         Message Areas Tossed\r\n"
      "\r\n"
      "         AREA_NAME_THAT_IS_FORTY_CHARACTERS_LONG!\r\n"
      "                                               1\r\n"
      "         GENERAL                               3\r\n"
      "         SYSOP                                 1\r\n"
      "         TECHTALK                              2\r\n"
      "                                            ----\r\n"
      "         Total Messages Tossed:                7\r\n"
      "\r\n";
  return text;
}

// Each count is one below the number of such entries in the sorted scan list: ECHO1 has 3 and
// shows 2, ECHO2 has 1 and shows 0, LOCAL has 2 and shows 1.
const std::string& scanBlock() {
  static const std::string text =
      " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n"
      "\r\n"
      "         Message Areas Scanned\r\n"
      "\r\n"
      "         ECHO1                                 2\r\n"
      "         ECHO2                                 0\r\n"
      "         LOCAL                                 1\r\n"
      "                                            ----\r\n"
      "         Total Messages Scanned:               3\r\n"
      "\r\n";
  return text;
}

std::string listEntriesWithin(std::string_view listFile, std::uint64_t bytes) {
  bool toss = listFile == "qv.log";
  std::vector<std::string_view> entries;
  std::uint64_t end = 0;
  for (const LogLine& line : logLines()) {
    // The line is handed on once its CR is read; a LF after it may follow later.
    end += line.bytes.size();
    // With CR LF the CR is the last byte but one. The first two lines have 44 and 33 bytes, so the
    // second ends at 77 and its GENERAL is listed from 76 bytes on; with 75 the list is still
    // empty.
    std::uint64_t terminatorRead = line.bytes.ends_with("\r\n") ? end - 1 : end;
    if (terminatorRead > bytes) break;
    if (const char* entry = toss ? line.tossEntry : line.scanEntry) entries.push_back(entry);
  }
  return entryLines(entries);
}

const std::string& completeContent(std::string_view listFile) {
  static const std::string tossList = listEntriesWithin("qv.log", UINT64_MAX);
  static const std::string scanList = listEntriesWithin("qvs.log", UINT64_MAX);
  static const std::string tossSorted = entryLines(
      {kLongName, "GENERAL", "GENERAL", "GENERAL", "SYSOP", "TECHTALK", "TECHTALK"});
  static const std::string scanSorted =
      entryLines({"ECHO1", "ECHO1", "ECHO1", "ECHO2", "LOCAL", "LOCAL"});
  if (listFile == "qv.log") return tossList;
  if (listFile == "qvs.log") return scanList;
  if (listFile == "qv.tmp") return tossSorted;
  return scanSorted;
}

std::vector<std::string> screenRows(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console.rows(); ++row) rows.emplace_back(console.rowText(row));
  return rows;
}

// `clean` needs at least as many rows as the console, as both are indexed by the same row numbers.
// Faults are collected rather than ending the check, so the result can name several.
std::string fatalScreenProblem(const Console& console, const std::vector<std::string>& clean,
                               int errorNumber) {
  std::vector<std::string> rows = screenRows(console);
  int reportRow = console.cursorRow();
  std::string problem;
  std::string prefix = "Error " + std::to_string(errorNumber) + " at pgm-ctr: ";
  const std::string& report = rows[static_cast<std::size_t>(reportRow - 1)];
  std::size_t reportEnd = report.find_last_not_of(' ') + 1;
  // Takes what follows the prefix up to the last non-blank. On a row shorter than the prefix both
  // arguments are capped at reportEnd, so the number is empty and substr cannot throw. Error 5 has
  // a prefix of 20 characters: a four-digit number ends at 24 and the cursor belongs in column 25.
  std::string number = report.substr(prefix.size() <= reportEnd ? prefix.size() : reportEnd,
                                     reportEnd - std::min(prefix.size(), reportEnd));
  bool knownLocation = std::any_of(kAllLocations.begin(), kAllLocations.end(), [&](Location at) {
    return std::to_string(static_cast<std::uint32_t>(at)) == number;
  });
  if (!report.starts_with(prefix) || !knownLocation) problem += "no report on the cursor's row; ";
  if (console.cursorColumn() != static_cast<int>(reportEnd) + 1) problem += "cursor not after the report; ";
  if (!console.cursorVisible()) problem += "cursor hidden; ";
  // Row 2 when the banner was not reached; else the log label's row 4 and
  // an empty row 5 come before it.
  bool beforeBanner = reportRow == 2;
  if (reportRow < 6 && !beforeBanner) problem += "report above the first row it can have; ";
  for (int row = 1; row <= console.rows(); ++row) {
    const std::string& shown = rows[static_cast<std::size_t>(row - 1)];
    const std::string& before = clean[static_cast<std::size_t>(row - 1)];
    bool blank = shown.find_first_not_of(' ') == std::string::npos;
    // With the report in row 8, rows 1 to 3, 5 and 6 must equal the clean run's, row 4 must keep
    // its label, and row 7 and the rows from 9 on must be blank. Row 8 itself was checked above.
    if (row == 4 && !beforeBanner) {
      if (!shown.starts_with("Reading Quorvex Log:")) problem += "row 4 lost its label; ";
    } else if (row < reportRow - 1 && shown != before) {
      problem += "row " + std::to_string(row) + " differs from the run's output; ";
    } else if ((row == reportRow - 1 || row > reportRow) && !blank) {
      problem += "row " + std::to_string(row) + " is not empty; ";
    }
  }
  // This index means row reportRow - 2. The bound also keeps it from going below zero for a report
  // in row 2.
  if (reportRow >= 6 && rows[static_cast<std::size_t>(reportRow - 3)].find_first_not_of(' ') == std::string::npos) {
    problem += "no text two rows above the report; ";
  }
  return problem;
}

std::string prefixProblem(std::string_view content, std::string_view complete, std::size_t atLeast) {
  // Content longer than `complete` fails here too, so the size check below deals with a true
  // prefix. With 100 complete bytes and atLeast 40, sizes 40 to 100 pass and 39 does not.
  if (!complete.starts_with(content)) return "holds bytes the run never wrote";
  if (content.size() < atLeast) {
    return "lost written bytes: " + std::to_string(content.size()) + " of at least " + std::to_string(atLeast);
  }
  return {};
}

}  // namespace qvsum::testing
