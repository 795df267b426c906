// A whole run in-process with an end request recorded during the log pass
// or in one of the seven pauses: the run stops at the next text without
// showing it, and whatever the moment the cursor is shown again and the
// terminal given back with the typed-ahead keys discarded. (What the files
// hold then is checked on the built program, in e2e/interruption_test.)
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "run/run.h"
#include "support/fake_platform.h"
#include "support/generated_log.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::FakeClock;
using testing::ScopedWorkingDirectory;
using testing::TempDir;
using testing::TestPlatform;

// FakeClock, which records an end request at a chosen sleep (a pause
// sleeps 18 times), or at the first clock reading once the log pass has
// made the toss list (the progress display reads the clock every 1,024
// lines).
class InterruptingClock final : public Clock {
 public:
  InterruptingClock(EndRequests& requests, bool inLogPass, int atSleep)
      : requests_(requests), inLogPass_(inLogPass), atSleep_(atSleep) {}

  std::int64_t monotonicNanos() override {
    if (inLogPass_ && testing::fileExists("qv.log")) {
      requests_.record(SIGTERM);
      inLogPass_ = false;
    }
    return inner_.monotonicNanos();
  }
  void sleepUntil(std::int64_t deadline) override {
    if (++sleeps_ == atSleep_) requests_.record(SIGTERM);
    inner_.sleepUntil(deadline);
  }
  LocalTime localTime() override { return inner_.localTime(); }
  int sleeps() const { return sleeps_; }

 private:
  FakeClock inner_;
  EndRequests& requests_;
  bool inLogPass_;
  int atSleep_;
  int sleeps_ = 0;
};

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
  TempDir folder;
  ScopedWorkingDirectory inFolder(folder.path());
  testing::writeFile("tosser.log", testing::generateLog(3, 30'000, "I").text());
  TestPlatform test;
  InterruptingClock clock(test.endRequests, moment.inLogPass, moment.atSleep);
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts};

  qvsum::Run run(platform);
  RunOutcome outcome = run.execute("tosser.log");
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  EXPECT_EQ(outcome.signalNumber, SIGTERM);
  EXPECT_FALSE(test.endRequests.pending());

  const Console& console = *run.console();
  int lastRow = 0;
  for (int row = 1; row <= 25; ++row) {
    if (console.rowText(row).find_first_not_of(' ') != std::string::npos) lastRow = row;
  }
  EXPECT_EQ(lastRow, moment.lastRowShown);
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
  TempDir folder;
  ScopedWorkingDirectory inFolder(folder.path());
  testing::writeFile("tosser.log", testing::generateLog(3, 500, "I").text());
  TestPlatform test;
  InterruptingClock clock(test.endRequests, false, 117);
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts};

  qvsum::Run run(platform);
  EXPECT_EQ(run.execute("tosser.log").end, RunEnd::Completed);
  EXPECT_EQ(clock.sleeps(), 7 * 18);
  EXPECT_TRUE(test.endRequests.pending());
  EXPECT_TRUE(run.console()->cursorVisible());
  EXPECT_FALSE(test.terminal.acquired);
}

}  // namespace
}  // namespace qvsum
