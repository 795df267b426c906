// The command tail on Windows: what the program was given after its name.
#pragma once

#include <string_view>

namespace qvsum {

// The raw text after the program's name in a command line as
// GetCommandLineW gives it: the name ends at its closing quote, or else at
// the first blank or tab; the one blank that parts it from what follows is
// not part of the tail.
std::wstring_view textAfterProgramName(std::wstring_view commandLine);

// A tail that is one name in double quotes, as the shell's completion,
// "Copy as path" and a file dropped on the window give a name with blanks,
// is that name: after the leading blanks a quote first and a quote last
// (blanks may follow it, as the system drops them from names anyway), and
// no other quote. Any other tail is kept as it is.
std::wstring_view withoutEnclosingQuotes(std::wstring_view tail);

}  // namespace qvsum
