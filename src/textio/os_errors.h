// How the operating system's refusals become the program's error numbers.
#pragma once

#include <string>

#include "platform/os.h"

namespace qvsum {

// The error number for a (positive) errno. ENOENT gives 53; use
// missingFileError where the path is known.
int errorNumberFor(int errnoValue);

// 53 for a missing file, 76 when a directory on its path is missing.
int missingFileError(Os& os, const std::string& path);

// The number for a failed call on `path` (a negative errno as Os gives it).
int errorNumberFor(Os& os, const std::string& path, long long failure);

}  // namespace qvsum
