#include <windows.h>

#include "platform/port.h"
#include "platform/win32_command_line.h"
#include "platform/win32_text.h"

namespace qvsum {

// The text after the program's name, one quoted name without its quotes.
std::optional<std::string> systemCommandTail() {
  return programTextFromWide(withoutEnclosingQuotes(textAfterProgramName(GetCommandLineW())));
}

}  // namespace qvsum
