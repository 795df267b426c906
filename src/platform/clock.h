// Time as the program sees it: a monotonic clock to pause on, and the local
// date and time for report headers. Tests inject their own.
#pragma once

#include <cstdint>

namespace qvsum {

struct LocalTime {
  int year = 0;   // e.g. 1995
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t monotonicNanos() = 0;
  // Returns once monotonicNanos() has reached `deadline` (it may wake early
  // only to be asked again by the caller).
  virtual void sleepUntil(std::int64_t deadline) = 0;
  virtual LocalTime localTime() = 0;
};

}  // namespace qvsum
