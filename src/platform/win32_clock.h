// Clock on the performance counter and the local time.
#pragma once

#include "platform/clock.h"

namespace qvsum {

class Win32Clock final : public Clock {
 public:
  std::int64_t monotonicNanos() override;
  void sleepUntil(std::int64_t deadline) override;
  LocalTime localTime() override;
};

}  // namespace qvsum
