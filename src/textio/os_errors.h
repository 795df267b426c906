// How the operating system's refusals become the program's error numbers.
#pragma once

#include <string>

#include "platform/os.h"
#include "textio/locations.h"

namespace qvsum {

// The error number for a (positive) errno. ENOENT gives 53; use
// missingFileError where the path is known.
int errorNumberFor(int errnoValue);

// 53 for a missing file, 76 when a directory on its path is missing.
int missingFileError(Os& os, const std::string& path);

// The number for a failed call on `path` (a negative errno as Os gives it).
int errorNumberFor(Os& os, const std::string& path, long long failure);

// The result of a call whose failure the caller gets over (a look-up),
// as it is; but a call interrupted for an end request ends the run as the
// request does.
long long unlessInterrupted(long long result);

// Ends the run for a failed call (a negative errno as Os gives it): as an
// end request does when the call was interrupted for one (EINTR), else
// through fatalError with the call's number. The one place where a
// refusal of the system becomes the end of a run.
[[noreturn]] void endRunFor(long long failure, Location location);
// The same for a call on `path`, whose missing file may be a missing folder.
[[noreturn]] void endRunFor(Os& os, const std::string& path, long long failure, Location location);

}  // namespace qvsum
