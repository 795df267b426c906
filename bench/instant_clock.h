// A clock whose sleeps take no time: time runs as the real monotonic clock
// does, and a sleep moves it on to the deadline at once. The dates and times
// in reports are the real ones. For measuring whole runs without pauses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/port.h"

namespace qvsum::bench {

class InstantClock final : public Clock {
 public:
  std::int64_t monotonicNanos() override { return real_->monotonicNanos() + skipped_; }
  void sleepUntil(std::int64_t deadline) override {
    std::int64_t now = monotonicNanos();
    if (traced_ && now - lastSleep_ > 1'000'000) {  // work since the last pause, not a tick of it
      std::fprintf(stderr, "work before a pause: %.3f s\n", static_cast<double>(now - lastSleep_) / 1e9);
    }
    if (deadline > now) skipped_ += deadline - now;
    lastSleep_ = monotonicNanos();
  }
  LocalTime localTime() override { return real_->localTime(); }

 private:
  std::unique_ptr<Clock> real_ = makeSystemClock();
  std::int64_t skipped_ = 0;
  // QVSUM_BENCH_PHASES set: the work between pauses is timed on stderr.
  bool traced_ = std::getenv("QVSUM_BENCH_PHASES") != nullptr;
  std::int64_t lastSleep_ = real_->monotonicNanos();
};

}  // namespace qvsum::bench
