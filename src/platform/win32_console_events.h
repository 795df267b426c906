// What each console control event means to a run.
#pragma once

#include <windows.h>

namespace qvsum {

enum class ConsoleEventMeaning {
  Interrupt,     // Ctrl+C, Ctrl+Break: an end request
  EndOfProcess,  // the console closed, a log-off, a shut-down: an end
                 // request, and the process ends soon after whatever it does
  Ignored,       // nothing for this run
  NotOurs,       // left to the system's handling
};

// `session` is the process's session: 0 for services and scheduled tasks.
ConsoleEventMeaning meaningOfConsoleEvent(DWORD event, DWORD session);

}  // namespace qvsum
