#include <signal.h>
#include <windows.h>

#include "platform/port.h"
#include "platform/win32_console_events.h"

namespace qvsum {
namespace {

// The system ends a process about five seconds after a close, log-off or
// shut-down event whatever its handler does; waiting longer gains nothing.
constexpr DWORD kEndAllowanceMillis = 5'000;

EndRequests* target = nullptr;
HANDLE mainThread = nullptr;

// Taken as an interactive one when the system cannot say.
DWORD sessionOfProcess() {
  DWORD session = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &session) ? session : 1;
}

// Runs on a thread of its own. A call the run is blocked in (a read from a
// pipe) is cut short, so that the run comes back to look at the request.
BOOL WINAPI recordEndRequest(DWORD event) {
  if (target == nullptr) return FALSE;
  ConsoleEventMeaning meaning = meaningOfConsoleEvent(event, sessionOfProcess());
  if (meaning == ConsoleEventMeaning::NotOurs) return FALSE;
  if (meaning == ConsoleEventMeaning::Ignored) return TRUE;
  target->record(meaning == ConsoleEventMeaning::Interrupt ? SIGINT : SIGTERM);
  if (mainThread != nullptr) CancelSynchronousIo(mainThread);
  if (meaning == ConsoleEventMeaning::EndOfProcess) {
    // The process ends when this returns: the run ends first, its files
    // flushed and closed, and ends the process itself.
    Sleep(kEndAllowanceMillis);
  }
  return TRUE;
}

}  // namespace

ConsoleEventMeaning meaningOfConsoleEvent(DWORD event, DWORD session) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return ConsoleEventMeaning::Interrupt;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT: return ConsoleEventMeaning::EndOfProcess;
    // Outside the interactive sessions (a service, a scheduled task) the
    // log-off is another user's: the run goes on.
    case CTRL_LOGOFF_EVENT: return session == 0 ? ConsoleEventMeaning::Ignored : ConsoleEventMeaning::EndOfProcess;
    default: return ConsoleEventMeaning::NotOurs;
  }
}

void installEndRequestHandlers(EndRequests& requests) {
  target = &requests;
  HANDLE process = GetCurrentProcess();
  DuplicateHandle(process, GetCurrentThread(), process, &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(recordEndRequest, TRUE);
}

// As a Windows program that Ctrl+C ends, so that a calling batch file sees it.
void endProcessAsRequested(int /*signalNumber*/) { ExitProcess(STATUS_CONTROL_C_EXIT); }

bool endRequestRecorded() noexcept { return target != nullptr && target->pending(); }

void letFailedWritesReturn() {}  // no write raises a signal there

}  // namespace qvsum
