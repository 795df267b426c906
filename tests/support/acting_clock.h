// A clock that does something at a chosen sleep: forwards to a FakeClock and
// runs an action once the n-th sleep (1-based) is over, for instance to
// record an end request in the middle of a pause.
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
  std::size_t sleepCount() const { return sleeps_; }

  std::int64_t monotonicNanos() override { return inner_.monotonicNanos(); }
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
};

}  // namespace qvsum::testing
