// Wakes the calling thread out of a system call that waits, about every
// tenth of a second while a WakeUps lives: a repeating timer of that thread
// sends it a signal whose handler does nothing and does not restart the
// call, which so fails with EINTR. The caller then looks at what it must
// (an end request, the screen) and makes the call again.
//
// Armed before the call, the timer also closes the window between a last
// look at the end request and the call: a request that comes in between is
// seen at the next wake-up at the latest.
#pragma once

namespace qvsum {

class WakeUps {
 public:
  // Without a timer to be had (the system's limit on timers), the call
  // waits as it would without one.
  WakeUps();
  ~WakeUps();
  WakeUps(const WakeUps&) = delete;
  WakeUps& operator=(const WakeUps&) = delete;

 private:
  bool armed_ = false;
};

}  // namespace qvsum
