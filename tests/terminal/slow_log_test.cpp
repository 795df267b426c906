// A log that is a FIFO and comes slowly: while the run waits for the log to
// be opened or for its next lines, the count of the lines already read and
// a new window size still reach the screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFifo = "slow.log";
// The banner's notice line fitted to a window of 30 columns.
constexpr std::string_view kNoticeEnd = "ed and scanned by the tosser";

class SlowLogTest : public TerminalRun {
 protected:
  void SetUp() override {
    TerminalRun::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(mkfifo(folder_.file(kFifo).c_str(), 0600), 0);
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
  }

  // The writing end, once the program has opened the log.
  bool openWriter() {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; writer_ < 0;) {
      writer_ = open(folder_.file(kFifo).c_str(), O_WRONLY | O_NONBLOCK);
      if (writer_ < 0 && std::chrono::steady_clock::now() > deadline) return false;
      if (writer_ < 0) std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  void send(std::string_view text) {
    ASSERT_EQ(write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The program still waits for the log: it ends on a request, by the signal.
  void expectStillWaitingThenEnd(TmuxSession& terminal) {
    int program = terminal.foregroundPid();
    ASSERT_GT(program, 0) << "the run ended: " << terminal.dump();
    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(terminal.waitForStatus(std::chrono::seconds(20)), 128 + SIGTERM) << terminal.dump();
  }

  int writer_ = -1;
};

TEST_F(SlowLogTest, TheLinesSentAreCountedWhileTheNextOnesAreAwaited) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram(kFifo);
  ASSERT_TRUE(openWriter()) << "the program never opened the log";
  std::string line = "Processing Message in GENERAL\r\n";
  std::string lines;
  for (int i = 0; i < 5; ++i) lines += line;
  send(lines);
  ASSERT_TRUE(waitForRow(4, "Reading Quorvex Log:    5")) << terminal.dump();
  // The next ten come later, the last of them without its line end at first.
  lines.clear();
  for (int i = 0; i < 10; ++i) lines += line;
  send(lines.substr(0, lines.size() - 2));
  ASSERT_TRUE(waitForRow(4, "Reading Quorvex Log:   14")) << terminal.dump();
  send("\r\n");
  ASSERT_TRUE(waitForRow(4, "Reading Quorvex Log:   15")) << terminal.dump();

  // Still waiting for more: a narrower window is painted at its own size.
  terminal.resize(30, 25);
  ASSERT_TRUE(waitForRow(3, kNoticeEnd)) << terminal.dump();
  EXPECT_EQ(terminal.row(5), "Reading Quorvex Log:   15") << terminal.dump();
  expectStillWaitingThenEnd(terminal);
}

TEST_F(SlowLogTest, AResizeWhileTheLogsOpenWaitsIsPainted) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram(kFifo);
  ASSERT_TRUE(waitForRow(4, "Reading Quorvex Log:")) << terminal.dump();
  terminal.resize(30, 25);
  ASSERT_TRUE(waitForRow(3, kNoticeEnd)) << terminal.dump();
  EXPECT_EQ(terminal.row(5), "Reading Quorvex Log:") << terminal.dump();
  expectStillWaitingThenEnd(terminal);
}

}  // namespace
}  // namespace qvsum::testing
