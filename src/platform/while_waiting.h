// What the run does while a call waits on another process or a device (a
// pipe's next data, the other end of a FIFO, a stalled reader): the call
// wakes about every tenth of a second and gives the run a turn, so that the
// screen keeps up while nothing else moves.
#pragma once

namespace qvsum {

class WhileWaiting {
 public:
  virtual ~WhileWaiting() = default;
  // On the thread that waits, before the call waits and at every wake-up.
  // May end the run (throw); the waiting call is then given up.
  virtual void stillWaiting() = 0;
};

}  // namespace qvsum
