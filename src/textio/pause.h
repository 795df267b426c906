// The pause between the steps of a run: a number of changes of a virtual
// tick count of 18.20648193359375 Hz (the PC timer's 1193180/65536 Hz) on
// the monotonic clock. An end request waits until the pause is over.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "textio/console.h"
#include "base/locations.h"

namespace qvsum {

// The tick count at a monotonic time, and the time at which a tick begins.
std::int64_t tickAt(std::int64_t monotonicNanos);
std::int64_t tickStart(std::int64_t tick);

// Paints the console first. Outside 0 to 86,400 seconds: error 5.
void pause(double seconds, Clock& clock, Console& console, Location location);

}  // namespace qvsum
