#include <windows.h>

#include "platform/system_platform.h"
#include "platform/win32_command_line.h"
#include "platform/win32_text.h"

namespace qvsum {

// The raw text after the program's name, in the console's code page 437.
std::optional<std::string> systemCommandTail() { return cp437FromWide(textAfterProgramName(GetCommandLineW())); }

}  // namespace qvsum
