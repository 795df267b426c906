// What a run shows in a real terminal of an unusual size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run.h"
#include "terminal/terminal_run.h"
#include "textio/locations.h"

namespace qvsum::testing {
namespace {

struct WindowCase {
  const char* name;
  int columns;
  int rows;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

std::string withoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// The screen's rows read on as one text, so that a wrapped row joins the
// next; blanks left out, since a row's trailing ones are not captured.
std::string readOn(const std::vector<std::string>& screen) {
  std::string all;
  for (const std::string& row : screen) all += row;
  return withoutBlanks(all);
}

// The first row (from 0) that is `text`, or -1.
int rowOf(const std::vector<std::string>& screen, std::string_view text) {
  for (std::size_t row = 0; row < screen.size(); ++row) {
    if (screen[row] == text) return static_cast<int>(row);
  }
  return -1;
}

class NarrowScreenTest : public TerminalRun, public ::testing::WithParamInterface<WindowCase> {};

// Column 22, where the count goes, is off the screen: error 5, and the
// terminal is the shell's again with the prompt after the report.
TEST_P(NarrowScreenTest, TheFirstCountEndsTheRunWithErrorFive) {
  TmuxSession& terminal = openTerminal(GetParam().columns, GetParam().rows);
  startProgram();
  ASSERT_EQ(terminal.waitForStatus(), 5) << terminal.dump();
  std::string report = "Error 5 at pgm-ctr: " + std::to_string(static_cast<int>(Location::ProgressField));
  EXPECT_NE(readOn(terminal.screen()).find(withoutBlanks(report) + "$"), std::string::npos) << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  terminal.type("typed");  // echo is back on
  EXPECT_TRUE(terminal.waitForText("typed")) << terminal.dump();
}

INSTANTIATE_TEST_SUITE_P(Windows, NarrowScreenTest,
                         ::testing::Values(WindowCase{"TwentyOneColumns", 21, 25}, WindowCase{"TwelveColumns", 12, 25},
                                           WindowCase{"TwentyColumnsEightRows", 20, 8}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// A log long enough that the count widens twice; the log pass gives its
// counts a stretch apart. The screen ends as if every count had been shown.
struct CountCase {
  const char* name;
  int columns;
  std::string row4;
  std::string row5;
  int firstProgressRow;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class FinalCountTest : public TerminalRun, public ::testing::WithParamInterface<CountCase> {};

TEST_P(FinalCountTest, IsTheOneEveryCountWouldHaveLeft) {
  std::string log = "Processing Message in GENERAL\r\n";
  for (int line = 1; line < 100'000; ++line) log += "x\r\n";
  writeFile(folder_.file("BIG.LOG"), log);
  const CountCase& c = GetParam();
  TmuxSession& terminal = openTerminal(c.columns, 25);
  startProgram("big.log");
  // (On 25 columns and fewer the progress line wraps.)
  ASSERT_TRUE(terminal.waitUntil([&] { return terminal.row(c.firstProgressRow).starts_with("Analyzing"); }))
      << terminal.dump();
  EXPECT_EQ(terminal.row(4), c.row4) << terminal.dump();
  EXPECT_EQ(terminal.row(5), c.row5) << terminal.dump();
  terminal.press("C-c");
  EXPECT_EQ(terminal.waitForStatus(), 130) << terminal.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FinalCountTest,
    ::testing::Values(
        CountCase{"Standard", 80, "Reading Quorvex Log: %100000", "Analyzing toss log file...", 5},
        // The four positions fill row 4; the wider field goes on row 5.
        CountCase{"TwentyFiveColumns", 25, "Reading Quorvex Log: 9999", "%100000", 6},
        // Every field goes on row 5, the widest over the rest.
        CountCase{"TwentyFourColumns", 24, "Reading Quorvex Log:", "%100000", 6}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

using ScreenEndTest = TerminalRun;

// The report ends in the last cell of the last row: the terminal scrolls
// once, so the prompt comes below it and all its digits stay.
TEST_F(ScreenEndTest, AReportInTheLastCellStaysWholeAboveThePrompt) {
  TmuxSession& terminal = openTerminal(24, 6);
  startProgram("missing.log");
  ASSERT_EQ(terminal.waitForStatus(), 53) << terminal.dump();
  std::string report = "Error 53 at pgm-ctr: " + std::to_string(static_cast<int>(Location::LogOpen));
  ASSERT_EQ(report.size(), 24u);
  std::vector<std::string> screen = terminal.screen();
  int reportRow = rowOf(screen, report);
  ASSERT_GE(reportRow, 0) << terminal.dump();
  ASSERT_LT(reportRow + 1, 6) << terminal.dump();
  EXPECT_EQ(screen[static_cast<std::size_t>(reportRow + 1)], "$") << terminal.dump();
  EXPECT_EQ(terminal.cursor().row, reportRow + 2);
}

}  // namespace
}  // namespace qvsum::testing
