// The running line count may hold counts back, but what it leaves on the
// screen must be exactly what showing every count would leave: compared here
// with a console that shows every count in full.
#include "run/progress_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "support/fake_platform.h"
#include "textio/fatal_error.h"
#include "textio/format.h"

namespace qvsum {
namespace {

using testing::FakeClock;
using testing::FakeTerminal;

struct Screen {
  explicit Screen(ScreenSize size) : console(size, endRequests, clock, terminal) {
    console.clear();
    console.moveTo(4, 1, Location::BannerLabel);
    console.print("Reading Quorvex Log: ");
    console.newLine();
  }

  EndRequests endRequests;
  FakeClock clock;
  FakeTerminal terminal;
  Console console;
};

// What the count field does for one line when nothing is held back.
void showInFull(Console& console, std::uint64_t count) {
  console.moveTo(4, 22, Location::ProgressField);
  console.print(formatCount(static_cast<std::int64_t>(count)));
  console.newLine();
}

// The screen as anyone sees it: the cells, the cursor and a held-back scroll.
void expectSameScreen(const Console& actual, const Console& reference, std::uint64_t count) {
  for (int row = 1; row <= reference.rows(); ++row) {
    ASSERT_EQ(actual.rowText(row), reference.rowText(row)) << "row " << row << " at count " << count;
  }
  ASSERT_EQ(actual.cursorRow(), reference.cursorRow()) << "at count " << count;
  ASSERT_EQ(actual.cursorColumn(), reference.cursorColumn()) << "at count " << count;
  ASSERT_EQ(actual.scrollHeldBack(), reference.scrollHeldBack()) << "at count " << count;
}

struct SizeCase {
  const char* name;
  ScreenSize size;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class ProgressDisplayTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ProgressDisplayTest, LeavesTheScreenOfShowingEveryCount) {
  Screen actual(GetParam().size);
  Screen reference(GetParam().size);
  ProgressDisplay display(actual.console);
  constexpr std::uint64_t kLast = 10'050;  // crosses 9,999 -> 10,000
  for (std::uint64_t count = 1; count <= kLast; ++count) {
    display.lineRead(count);
    showInFull(reference.console, count);
    // Someone may look at any of these: the screen must be right then.
    if (count <= 3 || count % 997 == 0 || (count >= 9'998 && count <= 10'002)) {
      display.sync();
      expectSameScreen(actual.console, reference.console, count);
    }
  }
  display.sync();
  expectSameScreen(actual.console, reference.console, kLast);
}

// The log pass gives counts a stretch of lines apart: the screen must still
// be the one every count would have left, across each change of width.
TEST_P(ProgressDisplayTest, CountsAStretchApartLeaveTheScreenOfEveryCount) {
  struct Stretches {
    const char* name;
    std::uint64_t first;
    std::uint64_t step;
  };
  for (Stretches stretches : {Stretches{"even", 1, 700}, Stretches{"large", 5, 33'333},
                              Stretches{"past a width at once", 9'990, 90'100}}) {
    Screen actual(GetParam().size);
    Screen reference(GetParam().size);
    ProgressDisplay display(actual.console);
    constexpr std::uint64_t kLast = 100'050;  // crosses 9,999 and 99,999
    std::uint64_t shownInFull = 0;
    for (std::uint64_t count = stretches.first; count <= kLast + stretches.step; count += stretches.step) {
      std::uint64_t given = std::min(count, kLast);
      display.lineRead(given);
      while (shownInFull < given) showInFull(reference.console, ++shownInFull);
      display.sync();
      SCOPED_TRACE(stretches.name);
      expectSameScreen(actual.console, reference.console, given);
      if (given == kLast) break;
    }
  }
}

TEST_P(ProgressDisplayTest, EndRequestAtALineEndsThereShowingTheCountBefore) {
  for (std::uint64_t requestAt : {2ull, 500ull, 1'024ull, 10'000ull, 10'001ull}) {
    Screen actual(GetParam().size);
    Screen reference(GetParam().size);
    ProgressDisplay display(actual.console);
    std::uint64_t count = 1;
    try {
      for (; count <= requestAt; ++count) {
        if (count == requestAt) actual.endRequests.record(SIGINT);
        display.lineRead(count);
      }
      FAIL() << "no end at line " << requestAt;
    } catch (const EndRequested&) {
      EXPECT_EQ(count, requestAt);
    }
    display.sync();  // as the run does at every end
    for (std::uint64_t shown = 1; shown < requestAt; ++shown) showInFull(reference.console, shown);
    reference.endRequests.record(SIGINT);
    EXPECT_THROW(showInFull(reference.console, requestAt), EndRequested);
    expectSameScreen(actual.console, reference.console, requestAt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ProgressDisplayTest,
    ::testing::Values(
        SizeCase{"Standard", {25, 80}},
        // The four-position field already moves to the next row; the wider
        // one as well.
        SizeCase{"TwentyFourColumns", {25, 24}},
        // The four positions fill the row exactly; the wider field moves on.
        SizeCase{"TwentyFiveColumns", {25, 25}},
        // Every line end scrolls.
        SizeCase{"FourRows", {4, 80}},
        // Only the wider field scrolls (it moves to row 5, the last).
        SizeCase{"FiveRowsTwentySixColumns", {5, 26}},
        SizeCase{"FiveRowsTwentyFourColumns", {5, 24}},
        // The narrowest the field fits: every width wraps within the field.
        SizeCase{"TwentyTwoColumns", {25, 22}},
        // Each showing scrolls by two rows.
        SizeCase{"FourRowsTwentyFourColumns", {4, 24}},
        SizeCase{"SixRowsTwentyFiveColumns", {6, 25}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(ProgressDisplayPaintTest, AHeldBackCountReachesTheTerminalWhileTheClockRuns) {
  Screen screen({25, 80});
  ProgressDisplay display(screen.console);
  screen.console.refresh();
  std::size_t before = screen.terminal.output.size();
  for (std::uint64_t count = 1; count <= 5'000; ++count) {
    screen.clock.now += 100'000;  // a line takes 0.1 ms
    display.lineRead(count);
  }
  // Painted on the way, without anyone calling sync: a count above the first
  // reached the terminal.
  std::string painted = screen.terminal.output.substr(before);
  EXPECT_NE(painted.find("1024"), std::string::npos);
}

}  // namespace
}  // namespace qvsum
