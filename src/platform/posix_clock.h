// Clock on CLOCK_MONOTONIC and the local time zone.
#pragma once

#include "platform/clock.h"

namespace qvsum {

class PosixClock final : public Clock {
 public:
  std::int64_t monotonicNanos() override;
  void sleepUntil(std::int64_t deadline) override;
  LocalTime localTime() override;
};

}  // namespace qvsum
