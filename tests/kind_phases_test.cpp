// The toss and scan phases in whole runs: the progress rows from row 5, the
// pauses, the blocks appended, and what a dropped kind leaves out.
#include "run/kind_phases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "run/run.h"
#include "support/acting_clock.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::ActingClock;
using testing::TestPlatform;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

constexpr std::size_t kSleepsPerPause = 18;  // one sleep to each tick change

// Runs the whole program on a given log with a clock that can act at a chosen sleep. The platform
// is put together here from the parts of the test platform, with only the clock exchanged; the
// sleeps are still counted in test.clock.
class KindPhasesTest : public ::testing::Test {
 protected:
  // Each call writes the log anew and starts a fresh run, so one test can go through several logs;
  // the report file and the counted sleeps carry over unless the test clears them.
  RunOutcome runOn(const std::string& log) {
    writeFile("QUORVEX.LOG", log);
    run_.emplace(platform);
    return run_->execute("");
  }
  // Only the empty rows at the bottom are dropped; an empty row between two progress lines stays
  // in the list and fails the comparison.
  std::vector<std::string> rowsFrom5() const {
    std::vector<std::string> rows;
    const Console& console = *run_->console();
    for (int row = 5; row <= console.rows(); ++row) rows.push_back(testing::trimmedRow(console, row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  // The remainder check catches a pause cut short: 126 sleeps are 7 whole pauses, while 130 would
  // fail the check and still give 7.
  std::size_t pauses() const {
    EXPECT_EQ(test.clock.sleeps.size() % kSleepsPerPause, 0u);
    return test.clock.sleeps.size() / kSleepsPerPause;
  }

  // The acting clock wraps the test clock and the platform takes the acting clock, so these must
  // stay in this order, with the run last.
  WorkingFolder folder;
  TestPlatform test;
  ActingClock clock{test.clock};
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts, test.parallelMap};
  std::optional<qvsum::Run> run_;
};

const std::string kTossLine = "Processing Message in GENERAL\r\n";
const std::string kScanLine = "Scanning ECHO1.MSG\r\n";

// The part of `what` before the slash is the toss kind, the part after it the scan kind.
struct DroppedKindsCase {
  const char* what;
  std::string log;
  std::vector<std::string> rows;
  std::size_t pauses;
  bool tossBlock;
  bool scanBlock;
};

TEST_F(KindPhasesTest, RowsAndPausesForEachCombinationOfDroppedKinds) {
  // A kind without entries keeps its "Analyzing" row but loses the "Sorting" and "Writing" rows. A
  // pause follows each row but the last, so 8 rows give 7 pauses and 4 rows give 3.
  const DroppedKindsCase cases[] = {
      {"entries/entries", kTossLine + kScanLine,
       {"Analyzing toss log file...", "Sorting log file...", "Writing log file...",
        "Analyzing scan log file...", "Sorting log file...", "Writing log file...", "All done!",
        "Thanks for using QVSUM"},
       7, true, true},
      {"dropped/entries", kScanLine,
       {"Analyzing toss log file...", "Analyzing scan log file...", "Sorting log file...",
        "Writing log file...", "All done!", "Thanks for using QVSUM"},
       5, false, true},
      {"entries/dropped", kTossLine,
       {"Analyzing toss log file...", "Sorting log file...", "Writing log file...",
        "Analyzing scan log file...", "All done!", "Thanks for using QVSUM"},
       5, true, false},
      {"dropped/dropped", "",
       {"Analyzing toss log file...", "Analyzing scan log file...", "All done!",
        "Thanks for using QVSUM"},
       3, false, false},
  };
  for (const DroppedKindsCase& example : cases) {
    SCOPED_TRACE(example.what);
    // A report left by the case before would still hold its blocks, and the checks for a missing
    // block or a missing file would fail.
    std::remove("qvsum.rpt");
    // The clock goes on counting over all runs of the test, so each case has to start from zero.
    test.clock.sleeps.clear();
    RunOutcome outcome = runOn(example.log);
    EXPECT_EQ(outcome.end, RunEnd::Completed);
    EXPECT_EQ(rowsFrom5(), example.rows);
    EXPECT_EQ(pauses(), example.pauses);
    // The cursor ends on the row below the last line: 8 rows fill rows 5 to 12, which leaves it on
    // row 13.
    EXPECT_EQ(run_->console()->cursorRow(), 5 + static_cast<int>(example.rows.size()));
    // A missing report counts as an empty text, so neither heading is found in it.
    std::string report = fileExists("qvsum.rpt") ? readFile("qvsum.rpt") : "";
    EXPECT_EQ(report.find("Message Areas Tossed") != std::string::npos, example.tossBlock);
    EXPECT_EQ(report.find("Message Areas Scanned") != std::string::npos, example.scanBlock);
    // Both kinds dropped: the report file is not even opened.
    EXPECT_EQ(fileExists("qvsum.rpt"), example.tossBlock || example.scanBlock);
    // A completed run leaves no work file behind, whichever kinds were dropped.
    for (const char* name : {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp"}) EXPECT_FALSE(fileExists(name)) << name;
  }
}

// Scan entries that begin with "." or hold none: the empty name and the
// whole entry, through the lists to the block.
TEST_F(KindPhasesTest, ScanEntriesWithoutANameBeforeTheirDot) {
  runOn("Scanning .MSG\r\nScanning NODOT\r\nScanning \r\nScanning .X.Y\r\nScanning NODOT\r\n");
  // The row of the empty name is blank up to its count: 44 blanks and a number four wide end in
  // column 48, like the other counts and the rule above the total.
  EXPECT_EQ(readFile("qvsum.rpt"),
            " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n\r\n"
            "         Message Areas Scanned\r\n\r\n" +
                std::string(44, ' ') + "   2\r\n"
                "         NODOT                                 1\r\n"
                "                                            ----\r\n"
                "         Total Messages Scanned:               3\r\n\r\n");
}

// An end request during the pause after "Writing log file..." of the toss
// phase: the toss block is written whole, and the run ends at the next
// progress line without showing it.
TEST_F(KindPhasesTest, EndRequestDuringAPhaseEndsAtTheNextProgressLine) {
  // Two pauses take 36 sleeps, so number 41 lies well within the 18 of the third, whether counted
  // from 0 or from 1.
  clock.atSleep(2 * kSleepsPerPause + 5, [this] { test.endRequests.record(2); });  // inside the third pause
  RunOutcome outcome = runOn(kTossLine + kTossLine + kScanLine + kScanLine);
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  // The "Analyzing scan log file..." row is missing because the request is seen before that line
  // is shown.
  EXPECT_EQ(rowsFrom5(), (std::vector<std::string>{"Analyzing toss log file...", "Sorting log file...",
                                                   "Writing log file..."}));
  EXPECT_EQ(readFile("qvsum.rpt"),
            " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n\r\n"
            "         Message Areas Tossed\r\n\r\n"
            "         GENERAL                               2\r\n"
            "                                            ----\r\n"
            "         Total Messages Tossed:                2\r\n\r\n");
  // The toss phase has removed its own list by now, while the scan list is left with both entries
  // since its phase never began.
  EXPECT_FALSE(fileExists("qv.log"));
  EXPECT_EQ(readFile("qvs.log"), "ECHO1.MSG\r\nECHO1.MSG\r\n");
  // The request does not shorten the pause it falls into: all 54 sleeps are made.
  EXPECT_EQ(pauses(), 3u);
}

}  // namespace
}  // namespace qvsum
