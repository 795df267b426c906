// What a run shows in a real terminal of an unusual size, or one whose size
// changes during the run, or one that takes no control sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run.h"
#include "terminal/terminal_run.h"
#include "base/locations.h"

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

INSTANTIATE_TEST_SUITE_P(WindowSizes, NarrowScreenTest,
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
    WindowSizes, FinalCountTest,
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

class ResizeTest : public TerminalRun, public ::testing::WithParamInterface<WindowCase> {};

// The window changes during the run; the run goes on at the size it had at
// the start and shows its screen fitted to the window: the closing lines
// whole and in order, and the prompt after them.
TEST_P(ResizeTest, TheClosingLinesStayWholeAndInOrderAboveThePrompt) {
  TmuxSession& terminal = openTerminal(80, 25);
  startProgram();
  ASSERT_TRUE(waitForRow(5, "Analyzing toss log file...")) << terminal.dump();
  terminal.resize(GetParam().columns, GetParam().rows);
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(30)), 0) << terminal.dump();

  std::vector<std::string> screen = terminal.screen();
  int done = rowOf(screen, "All done!");
  ASSERT_GE(done, 0) << terminal.dump();
  ASSERT_LT(done + 2, GetParam().rows) << terminal.dump();
  EXPECT_EQ(screen[static_cast<std::size_t>(done + 1)], "Thanks for using QVSUM") << terminal.dump();
  EXPECT_EQ(screen[static_cast<std::size_t>(done + 2)], "$") << terminal.dump();
  EXPECT_EQ(terminal.cursor().row, done + 3);
  // The rows above the closing lines are the run's, in their order.
  std::string shown = readOn(screen);
  std::size_t scan = shown.find(withoutBlanks("Analyzing scan log file..."));
  ASSERT_NE(scan, std::string::npos) << terminal.dump();
  EXPECT_LT(shown.find(withoutBlanks("Writing log file...")), scan) << terminal.dump();
  if (GetParam().rows >= 16) {
    EXPECT_EQ(screen[0], "QVSUM v1.0") << terminal.dump();
    EXPECT_NE(shown.find(withoutBlanks(std::string(kNoticeLine))), std::string::npos) << terminal.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ResizeTest,
                         ::testing::Values(WindowCase{"SplitToTwelveRows", 80, 12},
                                           WindowCase{"NarrowedToFortyColumns", 40, 25},
                                           WindowCase{"Smaller", 30, 10}, WindowCase{"Larger", 100, 30}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

using PlainTerminalTest = TerminalRun;

// TERM=dumb: not one control sequence from the program, each line as written.
TEST_F(PlainTerminalTest, GetsPlainLines) {
  TmuxSession& terminal = openTerminal(80, 25);
  std::string recorded = folder_.file("sent.raw");
  terminal.recordOutput(recorded);
  startProgram("toss.log", "export TERM=dumb");
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(30)), 0) << terminal.dump();

  // What came between the command line's echo and the next prompt (which
  // the shell writes after it records the status).
  std::string raw;
  ASSERT_TRUE(terminal.waitUntil([&] { return (raw = readFile(recorded)).ends_with("$ "); })) << raw;
  std::size_t start = raw.find("toss.log\r\n");
  ASSERT_NE(start, std::string::npos) << raw;
  start += 10;
  if (raw.compare(start, 9, "\x1b[?2004l\r") == 0) start += 9;  // the shell's own
  std::size_t end = raw.rfind("$ ");
  if (end >= 8 && raw.compare(end - 8, 8, "\x1b[?2004h") == 0) end -= 8;
  ASSERT_LT(start, end) << raw;
  std::string sent = raw.substr(start, end - start);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << sent;

  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = sent.find("\r\n", at)) != std::string::npos; at = next + 2) {
    lines.push_back(sent.substr(at, next - at));
  }
  ASSERT_GT(lines.size(), 4 + kProgressRows.size()) << sent;
  EXPECT_EQ(lines[0], "QVSUM v1.0");
  EXPECT_EQ(lines[1], kNoticeLine);
  EXPECT_EQ(lines[2], "Reading Quorvex Log: ");
  std::size_t progress = lines.size() - kProgressRows.size();
  EXPECT_EQ(lines[progress - 1], "   5");  // the last count
  for (std::size_t i = 3; i < progress; ++i) EXPECT_EQ(lines[i].substr(0, 3), "   ") << lines[i];
  for (std::size_t i = 0; i < kProgressRows.size(); ++i) EXPECT_EQ(lines[progress + i], kProgressRows[i]);
  EXPECT_TRUE(sent.ends_with("\r\n")) << sent;
}

}  // namespace
}  // namespace qvsum::testing
