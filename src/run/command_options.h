// The two things the command line can ask for instead of a run, each given
// alone: "--help" (or "-h", or the system's own word, "/?" on Windows) for a
// short usage and "--version". They mean that only where no file of the log
// name they would make exists (in any letter case): a log really named
// "--help" is still read.
#pragma once

#include <string>
#include <string_view>

#include "platform/os.h"

namespace qvsum {

enum class CommandRequest { Run, Help, Version };

// Looks for the file in the current folder, touching nothing.
CommandRequest commandRequestFrom(std::string_view commandTail, Os& os);

// The answer on the standard output, each ended by a line end.
std::string_view usageText();
std::string versionText();

}  // namespace qvsum
