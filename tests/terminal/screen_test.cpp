// What a run shows in a real terminal, at the usual size and on a narrow one.
#include <gtest/gtest.h>

#include "run/run.h"
#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

using ScreenTest = TerminalRun;

TEST_F(ScreenTest, WholeRunOnEightyByTwentyFive) {
  TmuxSession& terminal = openTerminal(80, 25);
  // The screen is the terminal's own: the standard streams get nothing.
  startProgram("toss.log > out.txt 2> err.txt");
  ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
  EXPECT_FALSE(terminal.cursor().visible) << "the cursor is hidden while the run goes on";
  // Keys typed during a run show nothing and are left for the shell.
  terminal.type("abc");
  ASSERT_TRUE(waitForRow(6, "Sorting log file...")) << terminal.dump();
  EXPECT_EQ(terminal.dump().find("abc"), std::string::npos) << terminal.dump();
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(30)), 0) << terminal.dump();

  std::vector<std::string> screen = terminal.screen();
  EXPECT_EQ(screen[0], "QVSUM v1.0");
  EXPECT_EQ(screen[1], kNoticeLine);
  EXPECT_EQ(screen[2], "");
  EXPECT_EQ(screen[3], "Reading Quorvex Log:    5");
  for (std::size_t i = 0; i < kProgressRows.size(); ++i) {
    EXPECT_EQ(screen[4 + i], kProgressRows[i]) << "row " << 5 + i;
  }
  // The shell's prompt starts where the program left the cursor: row 13,
  // column 1, shown again; the keys typed wait on the shell's line.
  EXPECT_EQ(screen[12], "$ abc");
  TerminalCursor cursor = terminal.cursor();
  EXPECT_EQ(cursor.row, 13);
  EXPECT_EQ(cursor.column, 6);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(wholeReportBlocks(report()), 2) << report();
  EXPECT_EQ(readFile(folder_.file("out.txt")), "");
  EXPECT_EQ(readFile(folder_.file("err.txt")), "");
}

// A missing log: the report stands on row 6 and the cursor right after its
// last digit. Colours set before the run do not show in the program's text
// or its cleared cells.
TEST_F(ScreenTest, FatalErrorReportInNormalColours) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram("missing.log", "printf '\\033[44;33m'; clear");
  ASSERT_EQ(terminal.waitForStatus(), 53) << terminal.dump();

  std::vector<std::string> screen = terminal.screen();
  EXPECT_EQ(screen[3], "Reading Quorvex Log:");
  EXPECT_EQ(screen[4], "");
  ASSERT_TRUE(screen[5].starts_with("Error 53 at pgm-ctr: ")) << terminal.dump();
  std::size_t prompt = screen[5].find("$");
  ASSERT_NE(prompt, std::string::npos) << terminal.dump();
  std::string location = screen[5].substr(21, prompt - 21);
  EXPECT_GT(std::stoul(location), 0u) << screen[5];
  EXPECT_EQ(location.find_first_not_of("0123456789"), std::string::npos) << screen[5];
  TerminalCursor cursor = terminal.cursor();
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.column, static_cast<int>(prompt) + 3);
  EXPECT_TRUE(cursor.visible);

  std::string styled = terminal.styledScreen();
  std::string programRows = styled.substr(0, styled.find("pgm-ctr:"));
  EXPECT_EQ(programRows.find("\033[44m"), std::string::npos) << programRows;
  EXPECT_EQ(programRows.find("\033[33m"), std::string::npos) << programRows;
  EXPECT_NE(programRows.find("\033[40m"), std::string::npos) << programRows;
}

TEST_F(ScreenTest, NarrowScreenWrapsTheNoticeLine) {
  TmuxSession& terminal = openTerminal(40, 25);
  startProgram();
  ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
  EXPECT_EQ(terminal.row(1), "QVSUM v1.0");
  EXPECT_EQ(terminal.row(2), kNoticeLine.substr(0, 40));
  EXPECT_EQ(terminal.row(3), kNoticeLine.substr(40));
  EXPECT_EQ(terminal.row(4), "Reading Quorvex Log:    5");
  terminal.press("C-c");  // the rest of the run is the usual one
  EXPECT_EQ(terminal.waitForStatus(), 130) << terminal.dump();
}

}  // namespace
}  // namespace qvsum::testing
