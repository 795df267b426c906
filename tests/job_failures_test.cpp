// Whole runs that fail part way through the job: where the report stands on
// the screen and what stays on disk.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/native_os.h"
#include "run/run.h"
#include "support/fake_platform.h"
#include "support/faulty_os.h"
#include "support/screen_rows.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::TestPlatform;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// The location is compared by its number, as the report prints it, so renumbering the enum changes
// the expected text here as well.
std::string reportRow(int errorNumber, Location location) {
  return "Error " + std::to_string(errorNumber) + " at pgm-ctr: " +
         std::to_string(static_cast<int>(location));
}

class JobFailuresTest : public ::testing::Test {
 protected:
  // The run is kept in the fixture after it ends, because the tests still read its console; a
  // second call replaces it.
  RunOutcome runWith(std::string_view tail) {
    run_.emplace(test.platform);
    return run_->execute(tail);
  }
  // Needs an earlier runWith: before that there is no run whose console could be read.
  std::string row(int number) const { return testing::trimmedRow(*run_->console(), number); }

  // The order matters: each member is built on those above it, and the run is destroyed before the
  // platform it was given.
  WorkingFolder folder;
  testing::NativeOs posix;
  FaultyOs os{posix};
  TestPlatform test{os};
  std::optional<qvsum::Run> run_;
};

// The toss phase has sorted its list when the report fails to open, so both toss files stay
// behind, and the scan list is still as the log pass wrote it.
TEST_F(JobFailuresTest, ReadOnlyReportFileEndsWith75BelowWritingLogFile) {
  writeFile("QUORVEX.LOG", "Processing Message in GENERAL\r\nScanning ECHO1.MSG\r\n");
  os.failFile(OsCall::Open, "qvsum.rpt", testing::systemCodeFor(error::kAccessDenied), true);
  RunOutcome outcome = runWith("");
  EXPECT_EQ(outcome.end, RunEnd::FatalError);
  EXPECT_EQ(exitStatusFor(outcome), 75);
  EXPECT_EQ(row(5), "Analyzing toss log file...");
  EXPECT_EQ(row(6), "Sorting log file...");
  EXPECT_EQ(row(7), "Writing log file...");
  // One row stays empty between the last progress line and the report.
  EXPECT_EQ(row(8), "");
  EXPECT_EQ(row(9), reportRow(75, Location::ReportOpen));
  EXPECT_EQ(readFile("qv.log"), "GENERAL\r\n");
  EXPECT_EQ(readFile("qv.tmp"), "GENERAL\r\n");
  EXPECT_EQ(readFile("qvs.log"), "ECHO1.MSG\r\n");
  EXPECT_FALSE(fileExists("qvsum.rpt"));
}

TEST_F(JobFailuresTest, MissingLogReportsOnRow6WithNothingMade) {
  RunOutcome outcome = runWith(" nosuch.log");
  EXPECT_EQ(exitStatusFor(outcome), 53);
  EXPECT_EQ(row(4), "Reading Quorvex Log:");
  EXPECT_EQ(row(5), "");
  std::string report = reportRow(53, Location::LogOpen);
  EXPECT_EQ(row(6), report);
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(run_->console()->cursorRow(), 6);
  // Columns count from 1, so the cursor stands right behind the last character of the report.
  EXPECT_EQ(run_->console()->cursorColumn(), static_cast<int>(report.size()) + 1);
  EXPECT_FALSE(fileExists("qv.log"));
  EXPECT_FALSE(fileExists("qvs.log"));
  // The run ends before the first progress pause.
  EXPECT_TRUE(test.clock.sleeps.empty());
}

// The first 100 names take 790 bytes with their line ends (10 of 7, 90 of 8), and 23 more of 9
// bytes make 997. The last 3 bytes that fit are "ARE", so the kept list ends in the middle of
// AREA123.
TEST_F(JobFailuresTest, DiskFullInTheLogPassKeepsWhatFitted) {
  std::string log;
  std::string tossList;
  for (int i = 0; i < 500; ++i) {
    std::string name = "AREA" + std::to_string(i);
    log += "Processing Message in " + name + "\r\n";
    tossList += name + "\r\n";
  }
  writeFile("QUORVEX.LOG", log);
  os.setDiskSpace(1000);
  RunOutcome outcome = runWith("");
  EXPECT_EQ(exitStatusFor(outcome), 61);
  // The counter shows all 500 log lines although only 123 whole names fitted on the disk.
  EXPECT_EQ(row(4), "Reading Quorvex Log:  500");
  EXPECT_EQ(row(5), "");
  // Only the number is compared, with its blank, so the place of the failure is left open.
  EXPECT_EQ(row(6).substr(0, 9), "Error 61 ");
  EXPECT_EQ(readFile("qv.log"), tossList.substr(0, 1000));
  EXPECT_TRUE(fileExists("qvs.log"));
}

}  // namespace
}  // namespace qvsum
