// A clock whose sleeps take no time: time runs as the real monotonic clock
// does, and a sleep moves it on to the deadline at once. The dates and times
// in reports are the real ones. For measuring whole runs without pauses.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace qvsum::bench {

class InstantClock final : public Clock {
 public:
  std::int64_t monotonicNanos() override { return real_.monotonicNanos() + skipped_; }
  void sleepUntil(std::int64_t deadline) override {
    std::int64_t now = monotonicNanos();
    if (deadline > now) skipped_ += deadline - now;
  }
  LocalTime localTime() override { return real_.localTime(); }

 private:
  PosixClock real_;
  std::int64_t skipped_ = 0;
};

}  // namespace qvsum::bench
