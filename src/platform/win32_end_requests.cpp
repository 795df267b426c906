#include <signal.h>
#include <windows.h>

#include "platform/end_requests.h"

namespace qvsum {
namespace {

EndRequests* target = nullptr;
HANDLE mainThread = nullptr;

// Runs on a thread of its own. A call the run is blocked in (a read from a
// pipe) is cut short, so that the run comes back to look at the request.
BOOL WINAPI recordEndRequest(DWORD event) {
  if (target == nullptr || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)) return FALSE;
  target->record(SIGINT);
  if (mainThread != nullptr) CancelSynchronousIo(mainThread);
  return TRUE;
}

}  // namespace

void installEndRequestHandlers(EndRequests& requests) {
  target = &requests;
  HANDLE process = GetCurrentProcess();
  DuplicateHandle(process, GetCurrentThread(), process, &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(recordEndRequest, TRUE);
}

// As a Windows program that Ctrl+C ends, so that a calling batch file sees it.
void endProcessAsRequested(int /*signalNumber*/) { ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace qvsum
