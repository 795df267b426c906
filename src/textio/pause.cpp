/*
 * Measures a pause in tick boundaries crossed, not in elapsed time: pause() sleeps to the start
 * tickStart() gives for the next tick, then counts a change once tickAt() has moved.
 */
#include "textio/pause.h"

#include <cmath>

#include "base/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

constexpr double kTicksPerSecond = 18.20648193359375;
// A tick lasts 65536/1193180 seconds.
constexpr __int128 kTickNumerator = 65536LL * 1'000'000'000LL;
constexpr __int128 kTickDenominator = 1193180;

}  // namespace

std::int64_t tickAt(std::int64_t monotonicNanos) {
  return static_cast<std::int64_t>(static_cast<__int128>(monotonicNanos) * kTickDenominator /
                                   kTickNumerator);
}

std::int64_t tickStart(std::int64_t tick) {
  __int128 scaled = static_cast<__int128>(tick) * kTickNumerator;
  // Rounded up so that tickAt() of the result is already `tick`: tick 1 begins at about
  // 54,925,493.2 ns, which gives 54,925,494.
  return static_cast<std::int64_t>((scaled + kTickDenominator - 1) / kTickDenominator);
}

void pause(double seconds, Clock& clock, Console& console, Location location) {
  if (!(seconds >= 0 && seconds <= 86'400)) fatalError(error::kBadArgument, location);
  // Whole changes only: 1 second gives 18, and 0.02 gives 0, which paints without waiting.
  long changes = std::lround(seconds * kTicksPerSecond);
  console.refresh();
  std::int64_t tick = tickAt(clock.monotonicNanos());
  while (changes > 0) {
    clock.sleepUntil(tickStart(tick + 1));
    std::int64_t now = tickAt(clock.monotonicNanos());
    if (now != tick) {  // a change seen, however many ticks it spans
      tick = now;
      --changes;
      console.refreshIfDue();  // repaints after the process was stopped and continued
    }
  }
}

}  // namespace qvsum
