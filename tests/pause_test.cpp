// The pause: a number of changes of an 18.2 Hz tick count, on a clock that
// moves only when the program sleeps.
#include "textio/pause.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>

#include "support/acting_clock.h"
#include "support/fake_platform.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

using testing::ActingClock;
using testing::FakeClock;
using testing::FakeTerminal;

// About 54,925,493 ns, so one second is 18.2 ticks and a pause of 1 s comes to 18 changes.
constexpr double kTickNanos = 65536.0 / 1193180.0 * 1e9;

struct Waiting {
  Waiting() { terminal.isPresent = false; }

  EndRequests endRequests;
  FakeClock clock;
  FakeTerminal terminal;
  // Declared last, so that the three objects it is given are constructed before it and destroyed
  // after it.
  Console console{{25, 80}, endRequests, clock, terminal};
};

// The tick count at a time: whole periods of 65536/1193180 s.
std::int64_t tickOf(std::int64_t nanos) {
  // The product needs 128 bits: in 64 it would overflow once the clock passes about 7,730 s, and
  // these tests go well beyond that. The division drops the fraction, so a time exactly on a
  // boundary already counts as the new tick.
  return static_cast<std::int64_t>(static_cast<__int128>(nanos) * 1'193'180 /
                                   (static_cast<__int128>(65'536) * 1'000'000'000));
}

// Adding the divisor less one rounds the division up, which gives the first whole nanosecond
// inside the tick; the two asserts check both sides of it.
TEST(PauseTest, OneSecondWaitsForEighteenTickChangesWhereverItStarts) {
  // The first nanosecond of tick 1,000,000.
  std::int64_t boundary = static_cast<std::int64_t>(
      (static_cast<__int128>(1'000'000) * 65'536 * 1'000'000'000 + 1'193'179) / 1'193'180);
  ASSERT_EQ(tickOf(boundary), 1'000'000);
  ASSERT_EQ(tickOf(boundary - 1), 999'999);
  // On the change, just after it, near the middle of the tick, some 493 ns before the next change,
  // and in the last nanosecond of the tick before.
  for (std::int64_t offset : {std::int64_t{0}, std::int64_t{1}, std::int64_t{27'000'000},
                              std::int64_t{54'925'000}, std::int64_t{-1}}) {
    Waiting waiting;
    std::int64_t start = boundary + offset;
    waiting.clock.now = start;
    pause(1, waiting.clock, waiting.console, Location::ClosingFirstPause);
    double waited = static_cast<double>(waiting.clock.now - start);
    // The first change may come almost at once, so the wait lies between 17 and 18 periods,
    // depending on where in a tick it starts.
    EXPECT_GE(waited, 17 * kTickNanos) << "offset " << offset;
    EXPECT_LE(waited, 18 * kTickNanos + 1) << "offset " << offset;  // a boundary's rounding
    EXPECT_EQ(tickOf(waiting.clock.now), tickOf(start) + 18) << "offset " << offset;
    // It ends at the change itself, not later.
    EXPECT_EQ(tickOf(waiting.clock.now - 1), tickOf(start) + 17) << "offset " << offset;
  }
}

TEST(PauseTest, SleepsToEachTickBoundaryInTurn) {
  Waiting waiting;
  pause(1, waiting.clock, waiting.console, Location::ClosingFirstPause);
  ASSERT_EQ(waiting.clock.sleeps.size(), 18u);
  for (std::size_t i = 1; i < waiting.clock.sleeps.size(); ++i) {
    EXPECT_EQ(tickOf(waiting.clock.sleeps[i]), tickOf(waiting.clock.sleeps[i - 1]) + 1);
  }
}

TEST(PauseTest, RequestBecomesTheNearestWholeNumberOfTicks) {
  struct Case {
    double seconds;
    std::int64_t ticks;
  };
  // For example, 0.5 s is 9.1 ticks and gives 9; 60 s is 1092.4 and gives 1092.
  for (Case c : {Case{0, 0}, Case{0.5, 9}, Case{2, 36}, Case{10, 182}, Case{60, 1092}}) {
    Waiting waiting;
    std::int64_t start = waiting.clock.now;
    pause(c.seconds, waiting.clock, waiting.console, Location::ClosingFirstPause);
    EXPECT_EQ(tickOf(waiting.clock.now) - tickOf(start), c.ticks) << c.seconds << " s";
  }
}

TEST(PauseTest, ADayIsTheLongestPause) {
  Waiting waiting;
  std::int64_t start = waiting.clock.now;
  pause(86'400, waiting.clock, waiting.console, Location::ClosingFirstPause);
  EXPECT_EQ(tickOf(waiting.clock.now) - tickOf(start), 1'573'040);
}

TEST(PauseTest, OutsideZeroToADayEndsTheRunWithError5) {
  // -0.001 s would round to zero ticks, so the range has to be checked on the seconds themselves.
  // NaN compares false with every bound, so it passes a check that only looks for values outside.
  for (double seconds : {-1.0, 86'401.0, -0.001, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
    Waiting waiting;
    try {
      pause(seconds, waiting.clock, waiting.console, Location::TossSortingPause);
      ADD_FAILURE() << seconds << " s was accepted";
    } catch (const FatalError& failure) {
      EXPECT_EQ(failure.errorNumber, 5);
      EXPECT_EQ(failure.location, Location::TossSortingPause);
      // Refused before any sleep.
      EXPECT_TRUE(waiting.clock.sleeps.empty());
    }
  }
}

TEST(PauseTest, AnEndRequestWaitsUntilTheNextPrint) {
  Waiting waiting;
  ActingClock clock(waiting.clock);
  clock.atSleep(3, [&] { waiting.endRequests.record(SIGINT); });
  std::int64_t start = waiting.clock.now;
  pause(1, clock, waiting.console, Location::ClosingFirstPause);
  EXPECT_EQ(tickOf(waiting.clock.now) - tickOf(start), 18);  // the pause ran to its end
  // Still pending, so the pause has not used the request up; the print below is what turns it into
  // an exception.
  EXPECT_TRUE(waiting.endRequests.pending());
  waiting.console.newLine();  // a line end does not act on it either
  EXPECT_THROW(waiting.console.print("All done!"), EndRequested);
}

}  // namespace
}  // namespace qvsum
