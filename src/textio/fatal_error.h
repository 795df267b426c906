// Every failure ends the run through fatalError(): nothing returns a failure
// to its caller. The run catches the FatalError, shows the one-row report and
// closes what is still open (run/run.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The report's one row, "Error 53 at pgm-ctr: 201". Held in place: making
// it allocates nothing, so it can be shown when memory has run out.
class FatalReportText {
 public:
  FatalReportText(int errorNumber, Location location);
  std::string_view text() const { return {bytes_, size_}; }
  // The same ended by a line end, for a stream of lines.
  std::string_view line() const { return {bytes_, size_ + 1}; }

 private:
  void append(std::string_view part);
  void appendDigits(std::uint32_t value);

  char bytes_[48];  // both numbers at their longest fit
  std::size_t size_ = 0;
};

}  // namespace qvsum
