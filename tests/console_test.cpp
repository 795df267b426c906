// The screen model: where text lands, wrapping, the held-back scroll, line
// ends, cursor placement, clearing, and the fatal error report.
#include "textio/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

using testing::FakeClock;
using testing::FakeTerminal;

// Runs a Console on a fake clock and terminal and checks what its own screen model says. A test
// places the cursor with moveTo, feeds text through print, newLine or showFatalReport, then reads
// rows back as full-width strings with rowText, next to the cursor position and the scroll count.
// Rows and columns count from 1. The end requests are shared with the console: a test records a
// signal there after construction, and print sees it, while line ends, placement and the fatal
// report go on regardless.
struct Screen {
  explicit Screen(ScreenSize size) : console(size, endRequests, clock, terminal) {}
  Screen() : Screen({25, 80}) {}

  // Members are built in the order they are declared, so these three must stay above the console,
  // whose constructor receives them. They are also destroyed after it.
  EndRequests endRequests;
  FakeClock clock;
  FakeTerminal terminal;
  Console console;
};

// A row that holds `text` from `column` on and blanks elsewhere.
std::string rowWith(int columns, int column, std::string_view text) {
  std::string row(static_cast<std::size_t>(columns), ' ');
  // The column counts from 1, the string index from 0. Text reaching past the row's end makes the
  // string longer, so the substr below cuts it back to the width. An empty text leaves the row
  // blank.
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row.substr(0, static_cast<std::size_t>(columns));
}

// The alphabet repeats every 26 letters, so a piece that lands a few columns off, or a wrap that
// drops a letter, shows up in the comparison.
std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

struct RowExpectation {
  int row;
  int column;
  std::string text;  // empty: the row is blank
};

struct PlacementCase {
  const char* name;
  int startRow;
  int startColumn;
  std::vector<std::string> prints;
  bool thenNewLine;
  std::vector<RowExpectation> rows;
  int cursorRow;
  int cursorColumn;
  std::uint64_t scrolls;
  // True when text has filled the last row to its end and the scroll this calls for is still owed.
  // Such a scroll is not yet counted in `scrolls`.
  bool heldBack;
};

// Test lists show the case's name rather than its bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, TextLandsWhereTheRulesPutIt) {
  const PlacementCase& c = GetParam();
  Screen screen;
  Console& console = screen.console;
  // The marker stands on row 24, so it can be printed without a scroll, and after n scrolls it is
  // found on row 24 - n: row 23 after one, row 22 after two.
  console.moveTo(24, 1, Location::BannerHome);
  console.print("above");  // shows where scrolls move the rows
  console.moveTo(c.startRow, c.startColumn, Location::BannerHome);
  for (const std::string& text : c.prints) console.print(text);
  // After a text that filled the last row, this line end first makes the owed scroll and then its
  // own, which is why that case expects two.
  if (c.thenNewLine) console.newLine();

  // Just the rows a case lists are compared; a row expected to stay empty must be listed with an
  // empty text.
  for (const RowExpectation& expected : c.rows) {
    EXPECT_EQ(console.rowText(expected.row), rowWith(80, expected.column, expected.text))
        << "row " << expected.row;
  }
  EXPECT_EQ(console.cursorRow(), c.cursorRow);
  EXPECT_EQ(console.cursorColumn(), c.cursorColumn);
  EXPECT_EQ(console.scrollCount(), c.scrolls);
  EXPECT_EQ(console.scrollHeldBack(), c.heldBack);
}

const std::string kTen = "0123456789";

// From column 75 six columns are left. Ten characters do not fit there but fit a whole row, so
// they move to row 4 and leave the cursor in column 11. 81 letters fit no row, so they start at
// the cursor: 6 on row 3, 75 on row 4, cursor in column 76. The control byte case prints seven
// characters and ends in column 8; its literal is split because a "b" right after \x1b would be
// read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Console, PlacementTest,
    ::testing::Values(
        PlacementCase{"FillsRestOfRowExactly", 3, 71, {kTen}, false,
                      {{3, 71, kTen}, {4, 1, ""}}, 4, 1, 0, false},
        PlacementCase{"FillsRestThenLineEndLeavesEmptyRow", 3, 71, {kTen}, true,
                      {{3, 71, kTen}, {4, 1, ""}, {5, 1, ""}}, 5, 1, 0, false},
        PlacementCase{"LongerThanRestStartsOnNextRow", 3, 75, {kTen}, false,
                      {{3, 1, ""}, {4, 1, kTen}}, 4, 11, 0, false},
        PlacementCase{"WholeRowFromColumnTwoStartsOnNextRow", 3, 2, {letters(80)}, false,
                      {{3, 1, ""}, {4, 1, letters(80)}}, 5, 1, 0, false},
        PlacementCase{"LongerThanWholeRowStartsAtCursorAndWraps", 3, 75, {letters(81)}, false,
                      {{3, 75, letters(6)}, {4, 1, letters(81).substr(6)}}, 4, 76, 0, false},
        PlacementCase{"EndOfLastRowHoldsTheScrollBack", 25, 71, {kTen}, false,
                      {{24, 1, "above"}, {25, 71, kTen}}, 25, 1, 0, true},
        PlacementCase{"EmptyTextDoesNotMakeTheHeldBackScroll", 25, 71, {kTen, ""}, false,
                      {{24, 1, "above"}, {25, 71, kTen}}, 25, 1, 0, true},
        PlacementCase{"MoreTextMakesTheHeldBackScroll", 25, 71, {kTen, "x"}, false,
                      {{23, 1, "above"}, {24, 71, kTen}, {25, 1, "x"}}, 25, 2, 1, false},
        PlacementCase{"LineEndAfterHeldBackScrollLeavesEmptyRow", 25, 71, {kTen}, true,
                      {{22, 1, "above"}, {23, 71, kTen}, {24, 1, ""}, {25, 1, ""}}, 25, 1, 2,
                      false},
        PlacementCase{"LineEndOnLastRowScrollsOnce", 25, 1, {"last"}, true,
                      {{23, 1, "above"}, {24, 1, "last"}, {25, 1, ""}}, 25, 1, 1, false},
        PlacementCase{"LongTextOnLastRowScrollsAsItWraps", 25, 1, {letters(100)}, false,
                      {{23, 1, "above"}, {24, 1, letters(80)}, {25, 1, letters(100).substr(80)}},
                      25, 21, 1, false},
        PlacementCase{"ControlBytesAreCharactersNotMoves", 2, 1, {"a\r\n\t\x07\x1b" "b"}, false,
                      {{2, 1, "a\r\n\t\x07\x1b" "b"}, {3, 1, ""}}, 2, 8, 0, false},
        PlacementCase{"TextAfterTextContinuesOnTheRow", 2, 1, {"ab", "cd"}, false,
                      {{2, 1, "abcd"}}, 2, 5, 0, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

struct Position {
  int row;
  int column;
};

class MoveToOffScreenTest : public ::testing::TestWithParam<Position> {};

TEST_P(MoveToOffScreenTest, EndsTheRunWithError5AtTheCallersLocation) {
  Screen screen;
  // Caught by hand rather than with EXPECT_THROW, since the error number and the location carried
  // by the exception are checked too.
  try {
    screen.console.moveTo(GetParam().row, GetParam().column, Location::ProgressField);
    FAIL() << "moveTo returned";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.errorNumber, 5);
    EXPECT_EQ(failure.location, Location::ProgressField);
  }
}

// Positions just outside each edge of the 25 by 80 screen, then a negative row and a pair far
// beyond both limits.
INSTANTIATE_TEST_SUITE_P(Console, MoveToOffScreenTest,
                         ::testing::Values(Position{0, 1}, Position{26, 1}, Position{1, 0},
                                           Position{1, 81}, Position{-1, 5},
                                           Position{32767, 32767}));

TEST(ConsoleTest, MoveToReachesEveryCorner) {
  Screen screen;
  for (Position corner : {Position{1, 1}, Position{1, 80}, Position{25, 1}, Position{25, 80}}) {
    screen.console.moveTo(corner.row, corner.column, Location::BannerHome);
    EXPECT_EQ(screen.console.cursorRow(), corner.row);
    EXPECT_EQ(screen.console.cursorColumn(), corner.column);
  }
}

TEST(ConsoleTest, SizeZeroTakesTwentyFiveRowsAndEightyColumns) {
  Screen screen({0, 0});
  EXPECT_EQ(screen.console.rows(), 25);
  EXPECT_EQ(screen.console.columns(), 80);
}

TEST(ConsoleTest, FortyColumnsWrapALongTextFromColumnOne) {
  Screen screen({25, 40});
  Console& console = screen.console;
  console.moveTo(2, 1, Location::BannerHome);
  // 58 letters exceed the 40 columns, so they start at the cursor and split into 40 and 18. The
  // line end then leads from row 3 to row 4.
  std::string text = letters(58);
  console.print(text);
  console.newLine();
  EXPECT_EQ(console.rowText(2), text.substr(0, 40));
  EXPECT_EQ(console.rowText(3), rowWith(40, 1, text.substr(40)));
  EXPECT_EQ(console.cursorRow(), 4);
  console.moveTo(4, 1, Location::BannerLabel);
  EXPECT_EQ(console.cursorRow(), 4);
}

TEST(ConsoleTest, ClearBlanksEveryCellAndHomesTheCursor) {
  Screen screen({5, 10});
  Console& console = screen.console;
  // Ten characters fill a ten-column row. On rows 1 to 4 the cursor just goes on to the next row;
  // on row 5 the scroll is held back, the state that clear must drop.
  for (int row = 1; row <= 5; ++row) {
    console.moveTo(row, 1, Location::BannerHome);
    console.print("xxxxxxxxxx");
  }
  ASSERT_TRUE(console.scrollHeldBack());
  console.clear();
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(console.rowText(row), std::string(10, ' '));
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_FALSE(console.scrollHeldBack());
  console.print("a");  // the dropped scroll is not made later
  EXPECT_EQ(console.scrollCount(), 0u);
  EXPECT_EQ(console.rowText(1), rowWith(10, 1, "a"));
}

TEST(ConsoleTest, PrintActsOnAPendingEndRequestBeforeShowingAnything) {
  Screen screen;
  // Ten characters do not fit from column 75, so without the pending request the text would move
  // to row 4. That makes a cursor moved too early visible.
  screen.console.moveTo(3, 75, Location::BannerHome);
  screen.endRequests.record(SIGINT);
  EXPECT_THROW(screen.console.print("0123456789"), EndRequested);
  EXPECT_EQ(screen.console.rowText(3), std::string(80, ' '));
  EXPECT_EQ(screen.console.rowText(4), std::string(80, ' '));
  EXPECT_EQ(screen.console.cursorRow(), 3);  // not even the move to the next row
  EXPECT_EQ(screen.console.cursorColumn(), 75);
  EXPECT_EQ(screen.endRequests.take(), SIGINT);  // left for the run to take
}

TEST(ConsoleTest, LineEndsAndPlacementDoNotLookAtEndRequests) {
  Screen screen;
  screen.endRequests.record(SIGTERM);
  screen.console.clear();
  screen.console.moveTo(2, 1, Location::BannerHome);
  screen.console.newLine();
  EXPECT_EQ(screen.console.cursorRow(), 3);
}

// The fatal error report.

std::string reportText(int errorNumber, Location location) {
  // The location is printed as its number: error 53 at LogOpen gives "Error 53 at pgm-ctr: 201".
  return "Error " + std::to_string(errorNumber) + " at pgm-ctr: " +
         std::to_string(static_cast<std::uint32_t>(location));
}

TEST(FatalReportTest, StandsOneEmptyRowBelowTheLastTextWithTheCursorAfterIt) {
  struct Case {
    int errorNumber;
    Location location;
  };
  for (Case c : {Case{53, Location::LogOpen}, Case{7, Location::RunOutOfMemory},
                 Case{244, Location::LogReadLine}}) {
    Screen screen;
    Console& console = screen.console;
    console.moveTo(4, 1, Location::BannerLabel);
    console.print("Reading Quorvex Log: ");
    // This line end leads to row 5, and the report makes another before its text. Row 5 therefore
    // stays empty and the report stands on row 6.
    console.newLine();
    console.showFatalReport(c.errorNumber, c.location);
    std::string expected = reportText(c.errorNumber, c.location);
    EXPECT_EQ(console.rowText(5), std::string(80, ' '));
    EXPECT_EQ(console.rowText(6), rowWith(80, 1, expected));
    EXPECT_EQ(console.cursorRow(), 6);
    EXPECT_EQ(console.cursorColumn(), static_cast<int>(expected.size()) + 1);
    EXPECT_TRUE(console.cursorVisible());
  }
}

TEST(FatalReportTest, ReportNumbersAreNotWidened) {
  Screen screen;
  screen.console.showFatalReport(7, Location::BannerHome);
  EXPECT_EQ(screen.console.rowText(2), rowWith(80, 1, "Error 7 at pgm-ctr: 101"));
  // The cursor still stands behind the first report on row 2, so the second one's line end leads
  // to row 3 with no empty row between them.
  screen.console.showFatalReport(244, Location::BannerHome);
  EXPECT_EQ(screen.console.rowText(3), rowWith(80, 1, "Error 244 at pgm-ctr: 101"));
}

TEST(FatalReportTest, MakesItsLineEndAlsoAtColumnOne) {
  Screen screen;
  // The cursor is already at the start of an empty row, yet the report does not use that row: it
  // goes to row 11.
  screen.console.moveTo(10, 1, Location::BannerHome);
  screen.console.showFatalReport(5, Location::ProgressField);
  EXPECT_EQ(screen.console.rowText(10), std::string(80, ' '));
  EXPECT_EQ(screen.console.rowText(11), rowWith(80, 1, reportText(5, Location::ProgressField)));
}

TEST(FatalReportTest, WrapsAtTheLastColumnWithoutMovingAPieceToTheNextRow) {
  // "Error 53" fills 8 of 16 columns; " at pgm-ctr:" does not fit the rest,
  // yet goes on in column 9 as the report is one run of text.
  Screen screen({25, 16});
  screen.console.showFatalReport(53, Location::LogOpen);
  EXPECT_EQ(screen.console.rowText(2), "Error 53 at pgm-");
  // The report has 24 characters: 16 fill row 2 and the other 8 go to row 3, which leaves the
  // cursor in column 9.
  EXPECT_EQ(screen.console.rowText(3), rowWith(16, 1, "ctr: 201"));
  EXPECT_EQ(screen.console.cursorRow(), 3);
  EXPECT_EQ(screen.console.cursorColumn(), 9);
}

TEST(FatalReportTest, OnTheLastRowScrollsForItsLineEnd) {
  Screen screen({5, 80});
  screen.console.moveTo(5, 1, Location::BannerHome);
  // This text does not fill the row, so no scroll is held back. The report's line end makes the
  // one scroll that lifts it to row 4.
  screen.console.print("last text");
  screen.console.showFatalReport(61, Location::TossEntryWrite);
  EXPECT_EQ(screen.console.rowText(4), rowWith(80, 1, "last text"));
  EXPECT_EQ(screen.console.rowText(5), rowWith(80, 1, reportText(61, Location::TossEntryWrite)));
  EXPECT_EQ(screen.console.cursorRow(), 5);
}

TEST(FatalReportTest, IsShownWhileAnEndRequestIsPending) {
  Screen screen;
  screen.endRequests.record(SIGINT);
  screen.console.showFatalReport(53, Location::LogOpen);
  EXPECT_EQ(screen.console.rowText(2), rowWith(80, 1, reportText(53, Location::LogOpen)));
  // Showing the report does not take the request, so it is still there for the run to act on.
  EXPECT_TRUE(screen.endRequests.pending());
}

}  // namespace
}  // namespace qvsum
