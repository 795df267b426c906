// Every failure ends the run through fatalError(): nothing returns a failure
// to its caller. The run catches the FatalError, shows the one-row report and
// closes what is still open (run/run.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/locations.h"

namespace qvsum {

// The name of the file a failure concerns, copied into the failure: the
// name's owner may be gone by the time the failure is reported, and memory
// may have run out. A name longer than the room keeps its first bytes and
// ends in "...".
class FailedFileName {
 public:
  FailedFileName() = default;
  explicit FailedFileName(std::string_view name);
  std::string_view text() const { return {bytes_, size_}; }
  bool empty() const { return size_ == 0; }

  static constexpr std::size_t kRoom = 1024;

 private:
  char bytes_[kRoom]{};  // set in full, so that a failure copies no undefined bytes
  std::size_t size_ = 0;
};

// Deliberately not a std::exception: no catch-all for those may swallow it.
struct FatalError {
  int errorNumber;
  Location location;
  FailedFileName file;  // empty where the failure concerns no file
};

// Thrown by Console::print when an end request is pending.
struct EndRequested {};

[[noreturn]] void fatalError(int errorNumber, Location location);
// A failure of an operation on the file named `fileName`.
[[noreturn]] void fatalError(int errorNumber, Location location, std::string_view fileName);

// The report's one row, "Error 53 at pgm-ctr: 201". Held in place: making
// it allocates nothing, so it can be shown when memory has run out.
class FatalReportText {
 public:
  FatalReportText(int errorNumber, Location location);
  std::string_view text() const { return {bytes_, size_}; }

 private:
  void append(std::string_view part);
  void appendDigits(std::uint32_t value);

  char bytes_[48];  // both numbers at their longest fit
  std::size_t size_ = 0;
};

// The report as other command-line tools report a failure, for the
// standard error: the program's name, the report's row, the file concerned
// where there is one and what the number means,
//   qvsum: Error 53 at pgm-ctr: 201: QUORVEX.LOG: file not found
// ended by a line feed. Held in place like the row.
class FatalErrorLine {
 public:
  explicit FatalErrorLine(const FatalError& failure);
  std::string_view text() const { return {bytes_, size_}; }

 private:
  void append(std::string_view part);

  char bytes_[FailedFileName::kRoom + 128];  // the name, and the rest at its longest
  std::size_t size_ = 0;
};

}  // namespace qvsum
