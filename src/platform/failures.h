// What a failed Os call means to the program. A failure is the negative of
// the system's own code for it (errno on POSIX, the error code on Windows):
// only the platform knows those codes, the rest of the program asks these.
#pragma once

#include <cstdint>
#include <string>

namespace qvsum {

// The call was interrupted while an end request is pending.
bool isInterruption(std::int64_t failure);
// No file of that name, in a folder that is there: opening to write may
// make it.
bool isMissingFile(std::int64_t failure);
// The folder lock is held by another process for now.
bool isHeldElsewhere(std::int64_t failure);
// What a write that took nothing of what it was given stands for.
std::int64_t diskFullFailure();
// The program's error number for a failure (never 0).
int errorNumberForFailure(std::int64_t failure);
// A failure of this system that stands for the program's `errorNumber`, so
// that a test can inject the failure a system call would give; 0 for a
// number no failure here gives.
std::int64_t failureForErrorNumber(int errorNumber);
// The system's own words for a failure, as a command-line tool shows them
// after its name ("Bad file descriptor"): no final stop, no line end.
std::string failureDescription(std::int64_t failure);

}  // namespace qvsum
