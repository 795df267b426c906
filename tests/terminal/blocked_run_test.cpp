// A run blocked in the system, on a log that is a FIFO no one writes or on a
// list file that is a FIFO no one reads: the banner and the log label are
// on the screen while it waits, and Ctrl+C, SIGTERM and SIGHUP each end it
// the usual way (nothing more shown, the terminal given back) with the
// signal's status.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

struct BlockedCase {
  const char* name;
  const char* fifo;  // the file that is a FIFO
  int signalNumber;  // SIGINT comes from Ctrl+C, the others from kill
};

std::ostream& operator<<(std::ostream& out, const BlockedCase& blocked) { return out << blocked.name; }

class BlockedRunTest : public TerminalRun, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedRunTest, ShowsTheBannerAndEndsOnTheRequest) {
  const BlockedCase& blocked = GetParam();
  ASSERT_EQ(mkfifo(folder_.file(blocked.fifo).c_str(), 0600), 0);
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram(blocked.fifo == std::string("qv.log") ? "toss.log" : blocked.fifo);
  ASSERT_TRUE(waitForRow(4, "Reading Quorvex Log:")) << terminal.dump();
  EXPECT_EQ(terminal.row(1), "QVSUM v1.0");
  int program = terminal.foregroundPid();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(waitUntilBlocked(program, std::chrono::seconds(20))) << "the run does not wait";

  if (blocked.signalNumber == SIGINT) {
    terminal.press("C-c");
  } else {
    ASSERT_EQ(kill(program, blocked.signalNumber), 0);
  }
  // Without a way out of the waiting call the run would never end.
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(20)), 128 + blocked.signalNumber) << terminal.dump();
  std::string screen = terminal.dump();
  EXPECT_EQ(terminal.row(4), "Reading Quorvex Log:") << screen;
  EXPECT_EQ(screen.find("Error"), std::string::npos) << "an end request is no failure\n" << screen;
  EXPECT_EQ(screen.find("Analyzing"), std::string::npos) << screen;
  EXPECT_TRUE(terminal.cursor().visible);
  EXPECT_FALSE(fileExists(folder_.file("qvs.log"))) << "the run went on past the waiting file";
  EXPECT_EQ(report(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fifos, BlockedRunTest,
    ::testing::Values(BlockedCase{"LogCtrlC", "fifo.log", SIGINT}, BlockedCase{"LogTerm", "fifo.log", SIGTERM},
                      BlockedCase{"LogHangUp", "fifo.log", SIGHUP},
                      BlockedCase{"TossListCtrlC", "qv.log", SIGINT},
                      BlockedCase{"TossListTerm", "qv.log", SIGTERM}),
    [](const ::testing::TestParamInfo<BlockedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvsum::testing
