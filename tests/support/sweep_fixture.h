// The realistic run that the failure sweeps repeat: a log with entries of
// both kinds (a name too long for its count column, CR-only line ends, a lone
// LF, leading blanks, a message base scan, bytes behind a 0x1A), a report
// file that already holds a block, and what each file holds once the run is
// through. The checks tell whether the files and the screen a failed run
// leaves are ones the program may leave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console.h"

namespace qvsum::testing {

inline constexpr std::string_view kSweepCommandTail = " tosser.log";
inline constexpr std::string_view kSweepLogFile = "tosser.log";
inline constexpr std::string_view kReportFile = "qvsum.rpt";
// The intermediate files, in the order the run writes them.
inline constexpr std::string_view kListFiles[] = {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp"};

// What the terminal is last sent at the end of every run: the cursor shown.
inline constexpr std::string_view kShowCursorSequence = "\x1b[?25h";

// Writes the log and the earlier report into the current folder.
void prepareSweepFolder();

// The report file before the run, and the toss and scan blocks it appends.
const std::string& earlierReport();
const std::string& tossBlock();
const std::string& scanBlock();
// What an intermediate file holds once it is completely written.
const std::string& completeContent(std::string_view listFile);
// The part of a list file ("qv.log" or "qvs.log") that stems from the log
// lines whose terminator lies in the first `bytes` of the log: the entries
// the log pass has handed on after reading that much.
std::string listEntriesWithin(std::string_view listFile, std::uint64_t bytes);

// The screen of a whole run, row by row.
std::vector<std::string> screenRows(const Console& console);

// Empty when `console` shows the fatal report for `errorNumber` where a
// failure after the screen `clean` shows it (two rows below the last text,
// with the rows above as the run had shown them, the cursor visible just
// after the location number); otherwise what is wrong.
std::string fatalScreenProblem(const Console& console, const std::vector<std::string>& clean,
                               int errorNumber);

// Empty when `content` is `complete` cut somewhere at or after `atLeast`
// bytes; otherwise what is wrong.
std::string prefixProblem(std::string_view content, std::string_view complete, std::size_t atLeast);

}  // namespace qvsum::testing
