// In a real terminal: --help leaves the screen as it was, and a failure's
// report reaches a redirected standard error as well as the screen (when
// the standard error is the terminal itself, the screen alone shows it:
// see ScreenTest.FatalErrorReportInNormalColours).
#include <gtest/gtest.h>

#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

using CommandLineTerminalTest = TerminalRun;

TEST_F(CommandLineTerminalTest, HelpIsPrintedBelowWhatTheScreenHeld) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram("--help", "clear; echo kept");
  ASSERT_EQ(terminal.waitForStatus(), 0) << terminal.dump();
  std::vector<std::string> screen = terminal.screen();
  EXPECT_EQ(screen[0], "kept") << terminal.dump();  // not cleared
  EXPECT_EQ(screen[1], "Usage: qvsum [LOG | -]") << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  EXPECT_EQ(terminal.dump().find("QVSUM v1.0"), std::string::npos) << "no banner";
}

TEST_F(CommandLineTerminalTest, FailureReportAlsoReachesARedirectedStandardError) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram("missing.log 2> err.txt");
  ASSERT_EQ(terminal.waitForStatus(), 53) << terminal.dump();
  std::string shown = terminal.row(6);
  ASSERT_TRUE(shown.starts_with("Error 53 at pgm-ctr: ")) << terminal.dump();
  std::string report = shown.substr(0, shown.find('$'));
  EXPECT_EQ(readFile(folder_.file("err.txt")), "qvsum: " + report + ": MISSING.LOG: file not found\n");
}

}  // namespace
}  // namespace qvsum::testing
