// The command tail on Windows: what the program was given after its name.
#pragma once

#include <string_view>

namespace qvsum {

// The raw text after the program's name in a command line as
// GetCommandLineW gives it: the name ends at its closing quote, or else at
// the first blank or tab; the one blank that parts it from what follows is
// not part of the tail.
std::wstring_view textAfterProgramName(std::wstring_view commandLine);

}  // namespace qvsum
