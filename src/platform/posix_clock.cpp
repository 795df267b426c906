#include <time.h>

#include <cerrno>

#include "platform/port.h"

namespace qvsum {
namespace {

// Clock on CLOCK_MONOTONIC and the local time zone.
class PosixClock final : public Clock {
 public:
  std::int64_t monotonicNanos() override;
  void sleepUntil(std::int64_t deadline) override;
  LocalTime localTime() override;
};

}  // namespace

std::int64_t PosixClock::monotonicNanos() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void PosixClock::sleepUntil(std::int64_t deadline) {
  struct timespec until;
  until.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
  until.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
  // A signal handler (an end request, or the process continued after a stop)
  // wakes the sleep; the wait goes on to its deadline.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

LocalTime PosixClock::localTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts;
  localtime_r(&now.tv_sec, &parts);
  LocalTime result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  result.second = parts.tm_sec;
  result.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return result;
}

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<PosixClock>(); }

}  // namespace qvsum
