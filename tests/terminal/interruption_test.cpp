// A run stopped from the keyboard or killed from outside gives the terminal
// back as it found it.
#include <signal.h>

#include <gtest/gtest.h>

#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

class InterruptionTest : public TerminalRun {
 protected:
  // Starts the program on a screen of 80 x 25 and sends it `signalNumber`
  // from outside in its first pause.
  void signalInFirstPause(int signalNumber) {
    TmuxSession& terminal = openTerminal(80, 25);
    startProgram();
    ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
    int program = terminal.foregroundPid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, signalNumber), 0);
  }

  // Starts the program and stops it with Ctrl+Z in its first pause.
  void stopInFirstPause() {
    TmuxSession& terminal = openTerminal(80, 25);
    startProgram();
    ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
    terminal.press("C-z");
    ASSERT_EQ(terminal.waitForStatus(), 128 + SIGTSTP) << terminal.dump();
  }
};

TEST_F(InterruptionTest, CtrlCEndsTheRunAtTheNextTextAndHidesTheKeys) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram();
  ASSERT_TRUE(waitForRow(7, "Writing log file...")) << terminal.dump();
  // In the pause before the toss block is written: typed keys and Ctrl+C
  // show nothing, and the block is still written whole.
  terminal.type("xyz");
  terminal.press("C-c");
  ASSERT_EQ(terminal.waitForStatus(), 128 + SIGINT) << terminal.dump();

  std::string screen = terminal.dump();
  EXPECT_EQ(terminal.row(8), "") << "the text after the request is not shown\n" << screen;
  EXPECT_EQ(screen.find("^C"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("xyz"), std::string::npos) << "typed keys are neither shown nor left for the shell\n"
                                                    << screen;
  EXPECT_TRUE(terminal.cursor().visible);
  std::string written = report();
  EXPECT_EQ(wholeReportBlocks(written), 1) << written;
  EXPECT_NE(written.find("Message Areas Tossed"), std::string::npos) << written;
  expectEchoOn(terminalSettings());
}

// SIGTERM and SIGHUP from elsewhere are end requests like Ctrl+C: the run
// ends at its next text, gives the terminal back, and then dies of the
// signal so that the caller sees why.
class EndSignalTest : public InterruptionTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignalTest, EndsAtTheNextTextAndGivesTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(signalInFirstPause(GetParam()));
  TmuxSession& terminal = *session_;
  ASSERT_EQ(terminal.waitForStatus(), 128 + GetParam()) << terminal.dump();
  EXPECT_EQ(terminal.row(5), "Analyzing toss log file...") << terminal.dump();
  EXPECT_EQ(terminal.dump().find("Sorting log file..."), std::string::npos) << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  expectEchoOn(terminalSettings());
  EXPECT_EQ(report(), "");
}

std::string signalName(const ::testing::TestParamInfo<int>& info) {
  return std::string(sigabbrev_np(info.param));
}

INSTANTIATE_TEST_SUITE_P(EndRequests, EndSignalTest, ::testing::Values(SIGTERM, SIGHUP), signalName);

class CrashTest : public InterruptionTest, public ::testing::WithParamInterface<int> {};

// Whether the shell's last prompt is drawn in the terminal's default
// colours, not in the program's light grey on black.
bool lastPromptInDefaultColours(const std::string& styled) {
  std::size_t prompt = styled.rfind("$ ");
  std::size_t lineStart = styled.rfind('\n', prompt);
  std::size_t defaultColour = styled.find("\033[39m", lineStart == std::string::npos ? 0 : lineStart);
  return prompt != std::string::npos && defaultColour < prompt;
}

TEST_P(CrashTest, TerminalStaysUsable) {
  ASSERT_NO_FATAL_FAILURE(signalInFirstPause(GetParam()));
  TmuxSession& terminal = *session_;
  ASSERT_EQ(terminal.waitForStatus(), 128 + GetParam()) << terminal.dump();

  EXPECT_TRUE(terminal.cursor().visible) << terminal.dump();
  EXPECT_TRUE(lastPromptInDefaultColours(terminal.styledScreen())) << terminal.styledScreen();
  expectEchoOn(terminalSettings());
  expectTypedKeysEchoed();
}

INSTANTIATE_TEST_SUITE_P(FatalSignals, CrashTest, ::testing::Values(SIGSEGV, SIGABRT), signalName);

// Scribbles over the screen from the shell, so that only a repaint can
// bring the program's rows back, and continues the stopped program.
void scribbleAndContinue(TmuxSession& terminal) {
  terminal.startCommand("clear; printf 'junk\\n%.0s' 1 2 3 4 5 6 7 8 9 10 11 12 13 14");
  ASSERT_EQ(terminal.waitForStatus(), 0);
  terminal.startCommand("fg");
  ASSERT_TRUE(terminal.waitUntil([&] { return terminal.row(1) == "QVSUM v1.0"; }))
      << "the screen is painted again\n" << terminal.dump();
}

TEST_F(InterruptionTest, CtrlZGivesTheTerminalBackAndFgRepaints) {
  ASSERT_NO_FATAL_FAILURE(stopInFirstPause());
  TmuxSession& terminal = *session_;
  EXPECT_TRUE(terminal.cursor().visible) << terminal.dump();
  expectEchoOn(terminalSettings());

  ASSERT_NO_FATAL_FAILURE(scribbleAndContinue(terminal));
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(30)), 0) << terminal.dump();

  std::vector<std::string> screen = terminal.screen();
  EXPECT_EQ(screen[3], "Reading Quorvex Log:    5");
  for (std::size_t i = 0; i < kProgressRows.size(); ++i) {
    EXPECT_EQ(screen[4 + i], kProgressRows[i]) << "row " << 5 + i << "\n" << terminal.dump();
  }
  EXPECT_EQ(screen[12], "$");
  EXPECT_EQ(terminal.dump().find("junk"), std::string::npos) << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  EXPECT_EQ(wholeReportBlocks(report()), 2) << report();
}

// A stopped run continued in the background (bg, or kill %1 which sends
// SIGTERM and SIGCONT) must not stop again on the terminal the shell now
// holds: it leaves the terminal alone and ends by itself.
struct BackgroundCase {
  const char* name;
  // Given while the run is stopped. (The shell sees that kill continued
  // the job a moment later: until then wait would take it as stopped.)
  const char* command;
  int status;  // of the run, as wait sees it
  int reportBlocks;
};

std::ostream& operator<<(std::ostream& out, const BackgroundCase& backgroundCase) {
  return out << backgroundCase.command;
}

class BackgroundTest : public InterruptionTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundTest, ContinuedInTheBackgroundLeavesTheTerminalAlone) {
  ASSERT_NO_FATAL_FAILURE(stopInFirstPause());
  TmuxSession& terminal = *session_;
  terminal.startCommand("clear; " + std::string(GetParam().command) + "; wait %1");
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(30)), GetParam().status) << terminal.dump();

  EXPECT_EQ(terminal.dump().find("QVSUM v1.0"), std::string::npos) << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  expectEchoOn(terminalSettings());
  EXPECT_EQ(wholeReportBlocks(report()), GetParam().reportBlocks) << report();
}

INSTANTIATE_TEST_SUITE_P(
    Continued, BackgroundTest,
    ::testing::Values(BackgroundCase{"Terminated", "kill %1; sleep 0.5", 128 + SIGTERM, 0},
                      BackgroundCase{"RunOn", "bg", 0, 2}),
    [](const ::testing::TestParamInfo<BackgroundCase>& info) { return std::string(info.param.name); });

TEST_F(InterruptionTest, StartedInTheBackgroundRunsWithoutTheScreen) {
  writeFile(folder_.file("EMPTY.LOG"), "");  // both kinds dropped: three pauses
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram("empty.log & wait %1");
  ASSERT_EQ(terminal.waitForStatus(), 0) << terminal.dump();
  EXPECT_EQ(terminal.dump().find("QVSUM v1.0"), std::string::npos) << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  expectEchoOn(terminalSettings());
}

// A stop the program cannot catch (SIGSTOP) gives it no chance to give
// the terminal back, but once continued it takes the terminal again: the
// screen is painted again and typed keys stay unseen.
TEST_F(InterruptionTest, ContinuedAfterAnUncatchableStopRepaints) {
  ASSERT_NO_FATAL_FAILURE(signalInFirstPause(SIGSTOP));
  TmuxSession& terminal = *session_;
  ASSERT_EQ(terminal.waitForStatus(), 128 + SIGSTOP) << terminal.dump();

  ASSERT_NO_FATAL_FAILURE(scribbleAndContinue(terminal));
  ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
  EXPECT_FALSE(terminal.cursor().visible);
  terminal.type("xyz");
  ASSERT_TRUE(waitForRow(6, "Sorting log file...")) << terminal.dump();
  EXPECT_EQ(terminal.dump().find("xyz"), std::string::npos) << terminal.dump();
  terminal.press("C-c");
  EXPECT_EQ(terminal.waitForStatus(), 128 + SIGINT) << terminal.dump();
}

// A program started with the keyboard's signals ignored (as a shell starts
// a background job, or nohup) leaves them ignored: Ctrl+C, Ctrl+\ and
// Ctrl+Z neither end nor stop the run.
TEST_F(InterruptionTest, SignalsIgnoredAtStartStayIgnored) {
  writeFile(folder_.file("EMPTY.LOG"), "");  // both kinds dropped: three pauses
  TmuxSession& terminal = openTerminal(80, 25);
  terminal.startCommand(std::string("clear; (trap '' INT QUIT TSTP; exec ") + binaryPath() +
                        " empty.log)");
  ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
  terminal.press("C-c");
  terminal.press("C-\\");
  terminal.press("C-z");
  ASSERT_EQ(terminal.waitForStatus(), 0) << terminal.dump();
  EXPECT_EQ(terminal.row(8), "Thanks for using QVSUM") << terminal.dump();
}

}  // namespace
}  // namespace qvsum::testing
