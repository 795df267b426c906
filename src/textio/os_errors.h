// How the operating system's refusals end a run.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/locations.h"

namespace qvsum {

// The result of a call whose failure the caller gets over (a look-up),
// as it is; but a call interrupted for an end request ends the run as the
// request does.
long long unlessInterrupted(long long result);

// Ends the run for a failed Os call on the file named `fileName`: as an end
// request does when the call was interrupted for one, else through
// fatalError with the call's number. The one place where a refusal of the
// system becomes the end of a run.
[[noreturn]] void endRunFor(long long failure, Location location, std::string_view fileName);

}  // namespace qvsum
