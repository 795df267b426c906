// The frame of every run: the start refusals, the end requests, the fatal
// error report, the terminal given back, and the exit status.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run/run.h"
#include "support/acting_clock.h"
#include "support/fake_platform.h"
#include "support/faulty_os.h"
#include "support/forwarding_os.h"
#include "support/screen_rows.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"
#include "base/cp437.h"
#include "textio/format.h"

namespace qvsum {
namespace {

using testing::ActingClock;
using testing::FaultyOs;
using testing::OsCall;
using testing::TerminalScreen;
using testing::TestPlatform;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// Forwards to the real file services, runs a test's action before each
// call, and keeps track of the descriptors left open.
class ObservedOs final : public testing::ForwardingOs {
 public:
  // The base is constructed before real_, so real_ can be bound to a reference here but not used
  // yet.
  ObservedOs() : ForwardingOs(real_) {}
  // Does nothing by default, because calling an empty std::function would throw. It runs ahead of
  // the real call, so whatever it records is in place before that call has a result.
  std::function<void(OsCall, const std::string& path)> before = [](OsCall, const std::string&) {};
  std::set<int> openDescriptors;

  std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) override {
    before(OsCall::Open, path);
    std::int64_t fd = next_.open(path, access, create, links);
    // A negative result is a failure and leaves nothing to close. Since close erases the number
    // again, an empty set after a run means that every file opened through here was closed.
    if (fd >= 0) openDescriptors.insert(static_cast<int>(fd));
    return fd;
  }
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    // read and readAt both report OsCall::Read without a path, so a test that counts reads counts
    // the two together.
    before(OsCall::Read, "");
    return next_.read(fd, buffer, size);
  }
  std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) override {
    before(OsCall::Read, "");
    return next_.readAt(fd, offset, buffer, size);
  }
  int close(int fd) override {
    openDescriptors.erase(fd);
    return next_.close(fd);
  }

 private:
  testing::NativeOs real_;
};

using testing::trimmed;

// Bare names of the folder's direct entries; as a set they compare equal whatever order the system
// lists them in.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string logOf(int tossLines) {
  std::string log;
  // The areas go round in seven: logOf(9) has AREA0 and AREA1 twice and AREA2 to AREA6 once. With
  // a one-digit area number, each line is 29 bytes long with its line end.
  for (int i = 0; i < tossLines; ++i) log += "Processing Message in AREA" + std::to_string(i % 7) + "\r\n";
  return log;
}

// Keeps the run after it has ended, so that a test can set its outcome against the console's own
// model of the screen and against the bytes the terminal was sent. os is declared before test,
// which is built on it.
class RunFrameTest : public ::testing::Test {
 protected:
  RunFrameTest() : test(os) {}

  RunOutcome runWith(std::string_view tail, TextFileOptions options = {}) {
    // Destroys the run before, so a console reference taken earlier is no longer valid. The fake
    // terminal stays, and its output goes on growing from run to run unless a test clears it.
    run_.emplace(test.platform, options);
    return run_->execute(tail);
  }
  // Needs a run that got as far as having a console: for a refused run the pointer is null.
  const Console& console() const { return *run_->console(); }
  std::string row(int number) const { return trimmed(console().rowText(number)); }

  // The terminal as the program left it, replayed from all it was sent.
  TerminalScreen terminalScreen() const {
    // The replay begins with a new screen of the console's size, so the output should hold the
    // bytes of this one run.
    TerminalScreen screen(console().rows(), console().columns());
    EXPECT_TRUE(screen.replay(test.terminal.output)) << screen.error();
    return screen;
  }
  void expectTerminalShowsTheModel() const {
    TerminalScreen screen = terminalScreen();
    for (int number = 1; number <= console().rows(); ++number) {
      std::string glyphs;
      // The model keeps one code page 437 byte for each cell, while the replayed rows hold glyphs,
      // so each byte is translated first. The cast keeps bytes above 127 from turning negative
      // where char is signed.
      for (char cell : console().rowText(number)) glyphs += cp437Glyph(static_cast<unsigned char>(cell));
      EXPECT_EQ(screen.row(number), glyphs) << "row " << number;
    }
    EXPECT_TRUE(screen.blankFromCursor()) << "the shell would overwrite what the run showed";
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_TRUE(screen.allNormalColours());
  }

  WorkingFolder folder;
  ObservedOs os;
  TestPlatform test;
  std::optional<qvsum::Run> run_;
};

TEST_F(RunFrameTest, StartRefusalsSayWhyOnStandardOutputAndTouchNothing) {
  struct Case {
    bool osSupported;
    bool memoryAvailable;
    const char* message;
  };
  // The last case lacks both and expects the message about the system, which fixes the order of
  // the two checks.
  for (Case c : {Case{false, true, "No DOS 2.0+"}, Case{true, false, "Program too big"},
                 Case{false, false, "No DOS 2.0+"}}) {
    WorkingFolder here;
    writeFile("QUORVEX.LOG", logOf(3));
    // No failure is set up: this one only counts, to show that a refused run makes no file call at
    // all.
    FaultyOs counted(test.posixOs);
    TestPlatform refused(counted);
    refused.startFacts.osSupported = c.osSupported;
    refused.startFacts.memoryAvailable = c.memoryAvailable;
    qvsum::Run run(refused.platform);
    RunOutcome outcome = run.execute("");
    EXPECT_EQ(outcome.end, RunEnd::Refused);
    EXPECT_EQ(exitStatusFor(outcome), 1);
    EXPECT_EQ(refused.startFacts.standardOutput, c.message);  // no line end
    EXPECT_EQ(refused.terminal.output, "");
    EXPECT_EQ(refused.terminal.acquireCount, 0);
    EXPECT_EQ(run.console(), nullptr);
    EXPECT_EQ(counted.calls(), 0u);
    EXPECT_EQ(namesIn(here.path()), std::set<std::string>{"QUORVEX.LOG"});
  }
}

TEST_F(RunFrameTest, EndRequestBeforeTheStartEndsTheRunShowingNothing) {
  writeFile("QUORVEX.LOG", logOf(3));
  test.endRequests.record(SIGTERM);
  RunOutcome outcome = runWith("");
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  EXPECT_EQ(outcome.signalNumber, SIGTERM);
  EXPECT_EQ(exitStatusFor(outcome), 0);  // main ends the process by the signal itself
  // Ending the run uses the request up; the signal number lives on in the outcome.
  EXPECT_FALSE(test.endRequests.pending());
  EXPECT_EQ(test.terminal.output, "");  // not even cleared
  EXPECT_EQ(test.terminal.acquireCount, 0);
  EXPECT_TRUE(test.terminal.discardedTypeAhead);
  EXPECT_EQ(test.startFacts.standardOutput, "");
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"QUORVEX.LOG"});
}

TEST_F(RunFrameTest, EndRequestDuringAPauseEndsTheRunAtTheNextPrint) {
  writeFile("QUORVEX.LOG", logOf(3));
  ActingClock clock(test.clock);
  clock.atSleep(5, [&] { test.endRequests.record(SIGINT); });  // in the first pause
  // The same services as test.platform except for the clock. That is why the run is made here and
  // not by runWith.
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts, test.parallelMap};
  qvsum::Run run(platform);
  RunOutcome outcome = run.execute("");
  const Console& shown = *run.console();
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  EXPECT_EQ(outcome.signalNumber, SIGINT);
  // A request at the fifth sleep does not shorten the pause: all 18 sleeps happen, and the request
  // takes effect at the next print. So the cursor already stands on row 6 while that row is still
  // empty.
  EXPECT_EQ(clock.sleepCount(), 18u);  // the pause ran to its end
  EXPECT_EQ(trimmed(shown.rowText(5)), "Analyzing toss log file...");
  EXPECT_EQ(trimmed(shown.rowText(6)), "");  // "Sorting log file..." never shown
  EXPECT_EQ(shown.cursorRow(), 6);
  EXPECT_EQ(shown.cursorColumn(), 1);
  EXPECT_TRUE(shown.cursorVisible());
  EXPECT_TRUE(test.terminal.discardedTypeAhead);
  EXPECT_FALSE(test.terminal.acquired);
  EXPECT_TRUE(fileExists("qv.log"));  // the toss phase had not got to its block
  EXPECT_FALSE(fileExists("qvsum.rpt"));
  EXPECT_TRUE(os.openDescriptors.empty());
}

TEST_F(RunFrameTest, EndRequestDuringTheLogPassStopsAtTheNextLineWithEveryFileClosed) {
  writeFile("QUORVEX.LOG", logOf(60));
  int reads = 0;
  // The request comes with the fourth read. At 29 bytes a line the log has 1,740 bytes, far more
  // than a few small reads can bring in, so the run is stopped with lines both behind it and ahead
  // of it.
  os.before = [&](OsCall call, const std::string&) {
    if (call == OsCall::Read && ++reads == 4) test.endRequests.record(SIGINT);
  };
  RunOutcome outcome = runWith("", TextFileOptions{64, 64 * 1024, 64});
  ASSERT_EQ(outcome.end, RunEnd::EndRequested);
  // The line whose count could not be shown was not looked at: the toss
  // list holds exactly the lines counted, each one whole.
  std::string counted(console().rowText(4).substr(21, 4));
  std::string list = readFile("qv.log");
  std::size_t entries = 0;
  for (std::size_t at = list.find("\r\n"); at != std::string::npos; at = list.find("\r\n", at + 2)) ++entries;
  // The last line end must also be the end of the file; an entry cut short would leave bytes after
  // it.
  EXPECT_EQ(list.size(), list.rfind("\r\n") + 2);
  EXPECT_GT(entries, 0u);
  EXPECT_LT(entries, 60u);
  EXPECT_EQ(counted, formatCount(static_cast<std::int64_t>(entries)).text());
  EXPECT_EQ(row(5), "");  // nothing more was shown
  EXPECT_TRUE(os.openDescriptors.empty());
  EXPECT_TRUE(console().cursorVisible());
  expectTerminalShowsTheModel();
  // The run stopped with the cursor on the count: the shell starts below.
  EXPECT_EQ(console().cursorRow(), 4);
  EXPECT_EQ(terminalScreen().cursorRow(), 5);
  EXPECT_EQ(terminalScreen().cursorColumn(), 1);
}

TEST_F(RunFrameTest, FatalReportIsShownThoughAnEndRequestIsPending) {
  // No log was written for this test, so the open fails with error 53 just after the request is
  // recorded. The error has to win, and its report must get through although a pending request
  // otherwise stops printing.
  os.before = [&](OsCall call, const std::string& path) {
    if (call == OsCall::Open && path.find("QUORVEX.LOG") != std::string::npos) {
      test.endRequests.record(SIGINT);
    }
  };
  RunOutcome outcome = runWith("");
  EXPECT_EQ(outcome.end, RunEnd::FatalError);
  EXPECT_EQ(outcome.errorNumber, 53);
  EXPECT_EQ(exitStatusFor(outcome), 53);
  EXPECT_EQ(row(6), "Error 53 at pgm-ctr: " + std::to_string(static_cast<int>(Location::LogOpen)));
}

TEST_F(RunFrameTest, FatalReportLeavesTheCursorVisibleAfterItsLastDigit) {
  RunOutcome outcome = runWith(" missing.log");
  ASSERT_EQ(outcome.end, RunEnd::FatalError);
  std::string report = "Error 53 at pgm-ctr: " + std::to_string(static_cast<int>(Location::LogOpen));
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(row(6), report);
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(console().cursorRow(), 6);
  EXPECT_EQ(console().cursorColumn(), static_cast<int>(report.size()) + 1);
  EXPECT_TRUE(os.openDescriptors.empty());
  // Unlike a run ended by request, a run ended by an error leaves typed-ahead keys for the shell.
  EXPECT_FALSE(test.terminal.discardedTypeAhead);
  expectTerminalShowsTheModel();
  // The shell's prompt follows the last digit.
  EXPECT_EQ(terminalScreen().cursorRow(), 6);
  EXPECT_EQ(terminalScreen().cursorColumn(), static_cast<int>(report.size()) + 1);
}

// Unseen otherwise where there is no terminal (cron, a script), the report
// also goes to the standard error, as a line, unless that is the very
// terminal the screen is on.
TEST_F(RunFrameTest, FatalReportIsCopiedToStandardErrorUnlessThatShowsTheScreen) {
  // The copy says more than the screen does: it adds the program's name, the file in capitals,
  // although it was given in small letters, and the reason in words.
  std::string line = "qvsum: Error 53 at pgm-ctr: " + std::to_string(static_cast<int>(Location::LogOpen)) +
                     ": MISSING.LOG: file not found\n";
  struct Case {
    bool terminalPresent;
    bool errorOnTerminal;
    bool copied;
  };
  // Only the second case goes without a copy: there is a terminal and standard error shows on it.
  // In the fourth, standard error counts as on the terminal but no terminal is present, so the
  // copy is still made.
  for (Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, true},
                 Case{false, true, true}}) {
    TestPlatform each(os);
    each.terminal.isPresent = c.terminalPresent;
    each.startFacts.errorOnTerminal = c.errorOnTerminal;
    RunOutcome outcome = qvsum::Run(each.platform).execute("missing.log");
    ASSERT_EQ(outcome.errorNumber, 53);
    EXPECT_EQ(each.startFacts.standardError, c.copied ? line : "")
        << "terminal " << c.terminalPresent << ", standard error on it " << c.errorOnTerminal;
    EXPECT_EQ(each.startFacts.standardOutput, "");
  }
  // A run that ends well says nothing there.
  writeFile("QUORVEX.LOG", logOf(2));
  ASSERT_EQ(runWith("").end, RunEnd::Completed);
  EXPECT_EQ(test.startFacts.standardError, "");
}

TEST_F(RunFrameTest, CompleteRunHidesTheCursorUntilTheEnd) {
  // Toss lines and a scan line together, so that both halves of the run have something to report.
  writeFile("QUORVEX.LOG", logOf(5) + "Scanning ECHO.MSG\r\n");
  RunOutcome outcome = runWith("");
  ASSERT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(exitStatusFor(outcome), 0);
  const std::string& sent = test.terminal.output;
  // Searching from the back and then from the front must find the same place, which proves that
  // the cursor is shown exactly once; the next search rules out hiding it again later.
  std::size_t shown = sent.rfind("\x1b[?25h");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_EQ(sent.find("\x1b[?25h"), shown);  // shown once, at the very end
  EXPECT_EQ(sent.find("\x1b[?25", shown + 1), std::string::npos);
  EXPECT_NE(sent.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(test.terminal.acquireCount, 1);
  EXPECT_EQ(test.terminal.releaseCount, 1);
  EXPECT_FALSE(test.terminal.discardedTypeAhead);
  EXPECT_TRUE(os.openDescriptors.empty());
  expectTerminalShowsTheModel();
}

TEST_F(RunFrameTest, FortyColumnsWrapTheNoticeLineAndStillReachRowFour) {
  writeFile("QUORVEX.LOG", logOf(2));
  // At 40 columns the 58 characters of the notice take all of row 2 and 18 positions of row 3. The
  // label keeps its place on row 4, so the rows below are the same as on a wide screen.
  test.terminal.screenSize = {25, 40};
  RunOutcome outcome = runWith("");
  ASSERT_EQ(outcome.end, RunEnd::Completed);
  ASSERT_EQ(kNoticeLine.size(), 58u);
  EXPECT_EQ(row(1), "QVSUM v1.0");
  EXPECT_EQ(console().rowText(2), kNoticeLine.substr(0, 40));
  EXPECT_EQ(row(3), trimmed(kNoticeLine.substr(40)));
  EXPECT_EQ(row(4), "Reading Quorvex Log:    2");
  EXPECT_EQ(row(5), "Analyzing toss log file...");
  expectTerminalShowsTheModel();
}

TEST_F(RunFrameTest, AScreenOfThreeRowsCannotReachTheLogLabel) {
  writeFile("QUORVEX.LOG", logOf(2));
  // The label belongs on row 4, which does not exist here, so the move to it fails with error 5.
  // That happens before the log pass, hence no toss list.
  test.terminal.screenSize = {3, 80};
  RunOutcome outcome = runWith("");
  EXPECT_EQ(outcome.end, RunEnd::FatalError);
  EXPECT_EQ(outcome.errorNumber, 5);
  EXPECT_EQ(row(3), "Error 5 at pgm-ctr: " + std::to_string(static_cast<int>(Location::BannerLabel)));
  EXPECT_FALSE(fileExists("qv.log"));
}

// Column 22, where the count goes, is off the screen: the first count ends
// the run with error 5 like any failure, whether the log pass gives the
// counts one by one or a stretch apart.
TEST_F(RunFrameTest, ScreensTooNarrowForTheCountEndWithErrorFive) {
  std::string report = "Error 5 at pgm-ctr: " + std::to_string(static_cast<int>(Location::ProgressField));
  // 21 columns is one short of the column needed, 1 is the extreme, and with four rows the label
  // already stands on the last row.
  for (ScreenSize size : {ScreenSize{25, 21}, ScreenSize{25, 12}, ScreenSize{25, 1}, ScreenSize{4, 21}}) {
    for (int lines : {1, 2, 3'000}) {
      SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns) + ", " +
                   std::to_string(lines) + " lines");
      writeFile("QUORVEX.LOG", logOf(lines));
      test.terminal.screenSize = size;
      // The terminal is shared by all the passes, and the replay below must see the bytes of this
      // run only.
      test.terminal.output.clear();
      RunOutcome outcome = runWith("");
      ASSERT_EQ(outcome.end, RunEnd::FatalError);
      EXPECT_EQ(exitStatusFor(outcome), 5);
      std::string screen;
      // The rows are joined untrimmed because the report wraps on these widths; at one column each
      // of its characters has a row to itself. Joined, they give the unbroken text again.
      for (int number = 1; number <= console().rows(); ++number) screen += console().rowText(number);
      EXPECT_NE(screen.find(report), std::string::npos) << screen;
      EXPECT_TRUE(os.openDescriptors.empty());
      EXPECT_FALSE(test.terminal.acquired);
      EXPECT_TRUE(terminalScreen().cursorVisible());
    }
  }
}

// TERM=dumb: the whole run as plain lines, the counts among them.
TEST_F(RunFrameTest, APlainTerminalGetsTheRunAsPlainLines) {
  writeFile("QUORVEX.LOG", logOf(5));
  test.terminal.controlSequences = false;
  RunOutcome outcome = runWith("");
  ASSERT_EQ(outcome.end, RunEnd::Completed);
  const std::string& sent = test.terminal.output;
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << sent;
  // Without control sequences the cursor cannot go back to the label's row, so the label's line
  // ends and the first count follows on a line of its own.
  std::string banner = "QVSUM v1.0\n" + std::string(kNoticeLine) + "\nReading Quorvex Log: \n   1\n";
  EXPECT_TRUE(sent.starts_with(banner)) << sent;
  EXPECT_TRUE(sent.ends_with("   5\nAnalyzing toss log file...\nSorting log file...\nWriting log file...\n"
                             "Analyzing scan log file...\nAll done!\nThanks for using QVSUM\n"))
      << sent;
  // The first count is already part of the banner. With five log lines every count has one digit,
  // so a count line is three blanks, the digit and a line end: five bytes, the step of this loop.
  for (std::size_t at = banner.size(); at < sent.find("Analyzing"); at += 5) {
    EXPECT_TRUE(sent.substr(at, 5).starts_with("   ")) << "a count line: " << sent.substr(at, 5);
  }
}

#ifndef _WIN32  // Windows's folder lock belongs to a thread: one process cannot hold it against itself
// Another run holds the folder: this one waits, showing its banner, and
// still acts on an end request.
class HeldFolderTest : public RunFrameTest {
 protected:
  // The lock belongs to this opening of the folder, not to the process, so the run, which opens
  // the folder itself, is kept out even though it is in the same process. LOCK_NB makes a lock
  // that cannot be had fail at once instead of hanging the test.
  HeldFolderTest() : holder(::open(".", O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    writeFile("QUORVEX.LOG", logOf(2));
  }
  // Closing the descriptor also gives up the lock, if the test has not done so already.
  ~HeldFolderTest() override { ::close(holder); }

  RunOutcome runActingAtSleep(std::size_t n, std::function<void()> action) {
    clock.atSleep(n, std::move(action));
    // Built on this class's platform, whose clock carries the action; runWith would use
    // test.platform, and the action would never run.
    run_.emplace(platform);
    return run_->execute("");
  }

  int holder;
  ActingClock clock{test.clock};
  Platform platform{test.os, test.terminal, clock, test.endRequests, test.startFacts, test.parallelMap};
};

TEST_F(HeldFolderTest, WaitsForTheFolderWithTheBannerShown) {
  std::string shownWhileWaiting;
  // Starts as true so that the check below fails if the action never runs.
  bool listMadeWhileWaiting = true;
  RunOutcome outcome = runActingAtSleep(3, [&] {
    // Both observations are made before the lock is let go, so they show the state during the wait
    // and not after it.
    shownWhileWaiting = test.terminal.output;
    listMadeWhileWaiting = fileExists("qv.log");
    ::flock(holder, LOCK_UN);
  });
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_FALSE(listMadeWhileWaiting);  // the log pass waited for the folder
  EXPECT_NE(shownWhileWaiting.find("Reading Quorvex Log:"), std::string::npos);
  EXPECT_EQ(row(4), "Reading Quorvex Log:    2");
}

TEST_F(HeldFolderTest, AnEndRequestWhileWaitingEndsTheRun) {
  // The lock is held to the end, so only the request can end the wait. The label stays without a
  // count, and no list is made.
  RunOutcome outcome = runActingAtSleep(3, [&] { test.endRequests.record(SIGINT); });
  EXPECT_EQ(outcome.end, RunEnd::EndRequested);
  EXPECT_EQ(outcome.signalNumber, SIGINT);
  EXPECT_EQ(row(4), "Reading Quorvex Log:");
  EXPECT_FALSE(fileExists("qv.log"));
  EXPECT_TRUE(os.openDescriptors.empty());
  EXPECT_TRUE(test.terminal.discardedTypeAhead);
}
#endif

TEST(ExitStatusTest, FollowsHowTheRunEnded) {
  EXPECT_EQ(exitStatusFor({RunEnd::Completed}), 0);
  EXPECT_EQ(exitStatusFor({RunEnd::Refused}), 1);
  // The fields are the end, the error number and the signal number. The status is 0 here because
  // the signal, not the status, tells how the process ended.
  EXPECT_EQ(exitStatusFor({RunEnd::EndRequested, 0, SIGINT}), 0);
  // A fatal error's number is passed on unchanged as the status; 255 is the largest that fits in
  // the eight bits a POSIX parent gets from wait.
  for (int error : {5, 7, 53, 61, 244, 255}) {
    EXPECT_EQ(exitStatusFor({RunEnd::FatalError, error}), error);
  }
}

}  // namespace
}  // namespace qvsum
