// Every failure ends the run through fatalError(): nothing returns a failure
// to its caller. The run catches the FatalError, shows the one-row report and
// closes what is still open (run/run.cpp).
#pragma once

#include "textio/locations.h"

namespace qvsum {

// Deliberately not a std::exception: no catch-all for those may swallow it.
struct FatalError {
  int errorNumber;
  Location location;
};

// Thrown by Console::print when an end request is pending.
struct EndRequested {};

[[noreturn]] void fatalError(int errorNumber, Location location);

}  // namespace qvsum
