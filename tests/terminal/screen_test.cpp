// What a run shows in a real terminal, at the usual size and on a narrow one.
#include <gtest/gtest.h>

#include "run/run.h"
#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

using ScreenTest = TerminalRun;

TEST_F(ScreenTest, WholeRunOnEightyByTwentyFive) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram();
  ASSERT_TRUE(waitForRow(4, "Reading Quorvex Log:    5")) << terminal.dump();
  EXPECT_FALSE(terminal.cursor().visible) << "the cursor is hidden while the run goes on";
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
  // column 1, shown again.
  EXPECT_EQ(screen[12], "$");
  TerminalCursor cursor = terminal.cursor();
  EXPECT_EQ(cursor.row, 13);
  EXPECT_EQ(cursor.column, 3);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(wholeReportBlocks(report()), 2) << report();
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
