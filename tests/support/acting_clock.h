// A clock that does something at a chosen moment: forwards to a FakeClock
// and runs an action once the n-th sleep (1-based) is over, or at the first
// reading of the time for which a condition holds; for instance to record an
// end request in the middle of a pause, or once the run has reached a step.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "support/fake_platform.h"

namespace qvsum::testing {

class ActingClock final : public Clock {
 public:
  explicit ActingClock(FakeClock& inner) : inner_(inner) {}

  void atSleep(std::size_t n, std::function<void()> action) {
    actionAt_ = n;
    action_ = std::move(action);
  }
  void atFirstReadingWhen(std::function<bool()> condition, std::function<void()> action) {
    readingCondition_ = std::move(condition);
    readingAction_ = std::move(action);
  }
  std::size_t sleepCount() const { return sleeps_; }

  std::int64_t monotonicNanos() override {
    if (readingAction_ && readingCondition_()) {
      std::function<void()> action = std::exchange(readingAction_, nullptr);
      action();
    }
    return inner_.monotonicNanos();
  }
  void sleepUntil(std::int64_t deadline) override {
    inner_.sleepUntil(deadline);
    if (++sleeps_ == actionAt_ && action_) action_();
  }
  LocalTime localTime() override { return inner_.localTime(); }

 private:
  FakeClock& inner_;
  std::size_t sleeps_ = 0;
  std::size_t actionAt_ = 0;
  std::function<void()> action_;
  std::function<bool()> readingCondition_;
  std::function<void()> readingAction_;
};

}  // namespace qvsum::testing
