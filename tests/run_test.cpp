// Whole runs in-process: the screen model, the files and the outcome.
#include "run/run.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"
#include "support/screen_rows.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::FakeClock;
using testing::TestPlatform;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

using testing::trimmed;

// Members are destroyed in reverse order, so run_ goes before the platform it was built on, and
// the folder goes last.
class RunTest : public ::testing::Test {
 protected:
  WorkingFolder folder;
  TestPlatform test;

  // Builds a fresh Run, destroying the one before it. row() reads the console through run_, which
  // is empty until this has been called once.
  RunOutcome runWith(std::string_view tail) {
    run_.emplace(test.platform);
    return run_->execute(tail);
  }
  std::string row(int number) const { return trimmed(run_->console()->rowText(number)); }

  std::optional<qvsum::Run> run_;
};

TEST_F(RunTest, CompleteRunShowsEveryStepAndWritesBothBlocks) {
  // Five lines: two tosses to GENERAL, the same scan line twice, and one that belongs to neither
  // list. The report must show 2 for GENERAL but 1 for ECHO1, while row 4 counts all 5 lines.
  writeFile("tosser.log",
            "Processing Message in GENERAL\r\nProcessing Message in GENERAL\r\n"
            "Scanning ECHO1.MSG\r\nScanning ECHO1.MSG\r\nnothing here\r\n");
  // The leading blank belongs to the tail, not to the file name: the run must still find
  // tosser.log.
  RunOutcome outcome = runWith(" tosser.log");
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(row(1), "QVSUM v1.0");
  EXPECT_EQ(row(2), std::string(kNoticeLine));
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "Reading Quorvex Log:    5");
  EXPECT_EQ(row(5), "Analyzing toss log file...");
  EXPECT_EQ(row(6), "Sorting log file...");
  EXPECT_EQ(row(7), "Writing log file...");
  EXPECT_EQ(row(8), "Analyzing scan log file...");
  EXPECT_EQ(row(9), "Sorting log file...");
  EXPECT_EQ(row(10), "Writing log file...");
  EXPECT_EQ(row(11), "All done!");
  EXPECT_EQ(row(12), "Thanks for using QVSUM");
  EXPECT_EQ(row(13), "");
  EXPECT_EQ(run_->console()->cursorRow(), 13);
  EXPECT_EQ(run_->console()->cursorColumn(), 1);
  EXPECT_TRUE(run_->console()->cursorVisible());
  EXPECT_FALSE(test.terminal.acquired);

  std::string report = readFile("qvsum.rpt");
  // The date and time can be compared literally because the platform's clock is a fake one. The
  // whole text is compared, so a change in blanks, line ends or block order fails here.
  EXPECT_EQ(report,
            " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n\r\n"
            "         Message Areas Tossed\r\n\r\n"
            "         GENERAL                               2\r\n"
            "                                            ----\r\n"
            "         Total Messages Tossed:                2\r\n\r\n"
            " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n\r\n"
            "         Message Areas Scanned\r\n\r\n"
            "         ECHO1                                 1\r\n"
            "                                            ----\r\n"
            "         Total Messages Scanned:               1\r\n\r\n");
  for (const char* name : {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp"}) EXPECT_FALSE(fileExists(name)) << name;
}

// Nothing is written to the folder and the tail is empty, so opening the log fails.
TEST_F(RunTest, MissingLogEndsWithError53BeforeAnyListExists) {
  RunOutcome outcome = runWith("");
  EXPECT_EQ(outcome.end, RunEnd::FatalError);
  EXPECT_EQ(outcome.errorNumber, 53);
  EXPECT_EQ(exitStatusFor(outcome), 53);
  EXPECT_EQ(row(4), "Reading Quorvex Log:");
  EXPECT_EQ(row(5), "");
  // The number is taken from the Location value, so renumbering that enum does not break the test.
  // The message stands on row 6, one blank row below the unfinished reading line.
  EXPECT_EQ(row(6), "Error 53 at pgm-ctr: " + std::to_string(static_cast<int>(Location::LogOpen)));
  EXPECT_FALSE(fileExists("qv.log"));
  EXPECT_FALSE(fileExists("qvs.log"));
  EXPECT_TRUE(run_->console()->cursorVisible());
}

}  // namespace
}  // namespace qvsum
