// The built program in a real terminal: a tmux session in a temporary
// folder that holds a log with both kinds of entries.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/binary_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace qvsum::testing {

// Two toss areas and one scan area: both kinds are reported, so a whole
// run pauses seven times.
inline constexpr std::string_view kBothKindsLog =
    "Processing Message in GENERAL\r\n"
    "Processing Message in SYSOP\r\n"
    "Processing Message in GENERAL\r\n"
    "Scanning ECHO1.MSG\r\n"
    "Scanning ECHO1.MSG, 2 new\r\n";

// The screen rows 5 onward of a whole run in which both kinds have entries.
inline const std::vector<std::string> kProgressRows = {
    "Analyzing toss log file...", "Sorting log file...", "Writing log file...",
    "Analyzing scan log file...", "Sorting log file...", "Writing log file...",
    "All done!",                  "Thanks for using QVSUM"};

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
    writeFile(folder_.file("TOSS.LOG"), kBothKindsLog);
  }

  // A shell on a screen of that size, in the folder.
  TmuxSession& openTerminal(int columns, int rows, ShellKind kind = ShellKind::Bash) {
    session_ = std::make_unique<TmuxSession>(columns, rows, folder_.path(), kind);
    return *session_;
  }

  // Starts the program from a cleared screen; `rest` follows its name on
  // the shell's command line (arguments, redirections).
  void startProgram(std::string_view rest = "toss.log", std::string_view before = "clear") {
    session_->startCommand(std::string(before) + "; " + binaryPath() + " " + std::string(rest));
  }

  // Waits for `text` at the start of `row`.
  bool waitForRow(int row, std::string_view text) {
    return session_->waitUntil([&] { return session_->row(row) == text; });
  }

  std::string report() {
    std::string path = folder_.file("qvsum.rpt");
    return fileExists(path) ? readFile(path) : "";
  }

  // The terminal's settings as `stty -a` shows them in the shell.
  std::string terminalSettings() {
    session_->startCommand("stty -a > stty.txt");
    if (session_->waitForStatus() != 0) return "";
    return readFile(folder_.file("stty.txt"));
  }

  // A line read by the terminal itself (not by the shell's line editor)
  // shows the keys typed.
  void expectTypedKeysEchoed() {
    TmuxSession& terminal = *session_;
    // Keys typed before `read` has the terminal would meet the shell's own
    // line editor, which does not echo them: wait for the word printed just
    // before it (spelt so that the command line itself does not hold it).
    terminal.startCommand("printf 'rea%sdy\\n' ''; read -r line; echo \"got $line\"");
    ASSERT_TRUE(terminal.waitForText("ready")) << terminal.dump();
    terminal.type("typed");
    ASSERT_TRUE(terminal.waitForText("typed")) << terminal.dump();
    terminal.press("Enter");
    EXPECT_EQ(terminal.waitForStatus(), 0);
    EXPECT_TRUE(terminal.waitForText("got typed")) << terminal.dump();
  }

  TempDir folder_;
  std::unique_ptr<TmuxSession> session_;
};

inline void expectEchoOn(const std::string& settings) {
  EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
  EXPECT_NE(settings.find(" icanon "), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echoctl"), std::string::npos) << settings;
}

// How many report blocks `report` holds, each whole: a header, its lines
// and the total with the empty line after it. -1 when one is cut short.
inline int wholeReportBlocks(const std::string& report) {
  int headers = 0;
  int totals = 0;
  for (std::size_t at = 0; (at = report.find("----- QVSUM v1.0 report", at)) != std::string::npos; ++at) ++headers;
  for (std::size_t at = 0; (at = report.find("Total Messages", at)) != std::string::npos; ++at) ++totals;
  bool endsWhole = report.empty() || report.ends_with("\r\n\r\n");
  return headers == totals && endsWhole ? headers : -1;
}

}  // namespace qvsum::testing
