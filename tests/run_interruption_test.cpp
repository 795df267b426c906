// A whole run in-process with an end request recorded during the log pass
// or in one of the seven pauses: the run stops at the next text without
// showing it, and whatever the moment the cursor is shown again and the
// terminal given back with the typed-ahead keys discarded. (What the files
// hold then is checked on the built program, in e2e/interruption_test.)
#include <signal.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run/run.h"
#include "support/acting_clock.h"
#include "support/fake_platform.h"
#include "support/forwarding_os.h"
#include "support/folder_files.h"
#include "support/generated_log.h"
#include "support/report_blocks.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::ActingClock;
using testing::TestPlatform;
using testing::WorkingFolder;

// The last row with any text on it.
int lastRowShown(const Console& console) {
  int last = 0;
  for (int row = 1; row <= 25; ++row) {
    if (console.rowText(row).find_first_not_of(' ') != std::string::npos) last = row;
  }
  return last;
}

struct Moment {
  const char* name;
  bool inLogPass;
  int atSleep;  // 0: none
  int lastRowShown;
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class RunInterruption : public ::testing::TestWithParam<Moment> {};

TEST_P(RunInterruption, StopsBeforeTheNextTextAndShowsTheCursor) {
  const Moment& moment = GetParam();
  WorkingFolder folder;
  testing::writeFile("tosser.log", testing::generateLog(3, 30'000, "I").text());
  TestPlatform test;
  // The request comes at a chosen sleep (a pause sleeps 18 times), or at the
  // first reading of the time once the log pass has made the toss list (the
  // progress display reads the clock every 1,024 lines).
  ActingClock clock(test.clock);
  auto requestEnd = [&test] { test.endRequests.record(SIGTERM); };
  if (moment.inLogPass) {
    clock.atFirstReadingWhen([] { return testing::fileExists("qv.log"); }, requestEnd);
  } else {
    clock.atSleep(static_cast<std::size_t>(moment.atSleep), requestEnd);
  }
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts, test.parallelMap};

  qvsum::Run run(platform);
  RunOutcome outcome = run.execute("tosser.log");
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  EXPECT_EQ(outcome.signalNumber, SIGTERM);
  EXPECT_FALSE(test.endRequests.pending());

  const Console& console = *run.console();
  EXPECT_EQ(lastRowShown(console), moment.lastRowShown);
  if (moment.inLogPass) {  // stopped inside the log pass, not before it
    EXPECT_TRUE(testing::fileExists("qv.log"));
    std::string count(console.rowText(4).substr(21));
    std::int64_t shown = std::stoll(count.substr(count.find_first_not_of(" %")));
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 30'000);
  }
  EXPECT_TRUE(console.cursorVisible());
  const std::string& sent = test.terminal.output;
  EXPECT_NE(sent.rfind("\x1b[?25h"), std::string::npos);
  EXPECT_TRUE(sent.rfind("\x1b[?25l") == std::string::npos || sent.rfind("\x1b[?25l") < sent.rfind("\x1b[?25h"))
      << "the cursor was left hidden";
  EXPECT_FALSE(test.terminal.acquired);
  EXPECT_TRUE(test.terminal.discardedTypeAhead);
}

// Sleep 18 * (pause - 1) + 9 is the middle of that pause. A request in the
// scan writing pause or the first closing pause is acted upon at "All
// done!", after the scan block.
INSTANTIATE_TEST_SUITE_P(EveryMoment, RunInterruption,
                         ::testing::Values(Moment{"LogPass", true, 0, 4},
                                           Moment{"TossAnalyzingPause", false, 9, 5},
                                           Moment{"TossSortingPause", false, 27, 6},
                                           Moment{"TossWritingPause", false, 45, 7},
                                           Moment{"ScanSortingPause", false, 63, 9},
                                           Moment{"ScanWritingPause", false, 81, 10},
                                           Moment{"FirstClosingPause", false, 99, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// In the last pause no text is left to act on the request: the run
// completes, and the request stays for the program to end by its signal.
TEST(RunInterruptionAtTheEnd, LastPauseCompletesTheRunAndKeepsTheRequest) {
  WorkingFolder folder;
  testing::writeFile("tosser.log", testing::generateLog(3, 500, "I").text());
  TestPlatform test;
  ActingClock clock(test.clock);
  clock.atSleep(117, [&test] { test.endRequests.record(SIGTERM); });
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts, test.parallelMap};

  qvsum::Run run(platform);
  EXPECT_EQ(run.execute("tosser.log").end, RunEnd::Completed);
  EXPECT_EQ(clock.sleepCount(), 7u * 18);
  EXPECT_TRUE(test.endRequests.pending());
  EXPECT_TRUE(run.console()->cursorVisible());
  EXPECT_FALSE(test.terminal.acquired);
}

// The real file services, recording an end request at the first write to
// the n-th file of a name opened for writing: a request that comes while a
// phase works on its files rather than in a pause.
class RequestingOs final : public testing::ForwardingOs {
 public:
  RequestingOs(Os& real, EndRequests& requests, std::string name, int nthOpen)
      : ForwardingOs(real), requests_(requests), name_(std::move(name)), nthOpen_(nthOpen) {}

  std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) override {
    std::int64_t fd = next_.open(path, access, create, links);
    bool named = path == name_ || path.ends_with("/" + name_);
    if (fd >= 0 && named && access != OpenAccess::ReadOnly && ++opens_ == nthOpen_) armed_ = static_cast<int>(fd);
    return fd;
  }
  std::int64_t write(int fd, const void* buffer, std::size_t size) override {
    if (fd == armed_) {
      requests_.record(SIGINT);
      armed_ = -1;
    }
    return next_.write(fd, buffer, size);
  }

 private:
  EndRequests& requests_;
  std::string name_;
  int nthOpen_;
  int opens_ = 0;
  int armed_ = -1;
};

struct FileWork {
  const char* name;
  const char* file;
  int nthOpen;
  int lastRowShown;
  std::size_t blocks;             // report blocks complete when the run ends
  std::vector<std::string> left;  // intermediate files, whole
};

void PrintTo(const FileWork& work, std::ostream* out) { *out << work.name; }

class RunInterruptionInFileWork : public ::testing::TestWithParam<FileWork> {};

// Nothing looks at the request while a phase works on its files: the work
// (a sorted file, a whole block and the deletion of its files) is finished
// and the run ends at the next text.
TEST_P(RunInterruptionInFileWork, FinishesTheWorkAndEndsAtTheNextText) {
  const FileWork& work = GetParam();
  WorkingFolder folder;
  testing::GeneratedLog log = testing::generateLog(5, 3'000, "W");
  testing::writeFile("tosser.log", log.text());
  TestPlatform test;
  RequestingOs os(test.posixOs, test.endRequests, work.file, work.nthOpen);
  Platform platform{os, test.terminal, test.clock, test.endRequests, test.startFacts, test.parallelMap};

  qvsum::Run run(platform);
  RunOutcome outcome = run.execute("tosser.log");
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  EXPECT_EQ(lastRowShown(*run.console()), work.lastRowShown);
  EXPECT_TRUE(run.console()->cursorVisible());

  std::map<std::string, std::string> files = testing::folderFiles(folder.path());
  testing::ParsedReport report = testing::parseReport(files["qvsum.rpt"]);
  EXPECT_EQ(report.problem, "");
  std::vector<testing::ReportBlock> blocks = log.expectedBlocks();
  blocks.resize(work.blocks);
  EXPECT_EQ(report.blocks, blocks);
  const std::map<std::string, std::string> whole = {{"qv.log", log.tossListFile()}, {"qvs.log", log.scanListFile()},
                                                    {"qv.tmp", log.sortedTossFile()}, {"qvs.tmp", log.sortedScanFile()}};
  std::map<std::string, std::string> expected = {{"tosser.log", log.text()}};
  for (const std::string& name : work.left) expected[name] = whole.at(name);
  files.erase("qvsum.rpt");
  EXPECT_EQ(files, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, RunInterruptionInFileWork,
                         ::testing::Values(
                             FileWork{"SortedTossFile", "qv.tmp", 1, 6, 0, {"qv.log", "qvs.log", "qv.tmp"}},
                             FileWork{"TossBlock", "qvsum.rpt", 1, 7, 1, {"qvs.log"}},
                             FileWork{"SortedScanFile", "qvs.tmp", 1, 9, 1, {"qvs.log", "qvs.tmp"}},
                             FileWork{"ScanBlock", "qvsum.rpt", 2, 10, 2, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvsum
