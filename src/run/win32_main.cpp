// qvsum for the Windows console: summarises a message tosser's log into the
// report file qvsum.rpt.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/end_requests.h"
#include "platform/parallel_map.h"
#include "platform/win32_clock.h"
#include "platform/win32_command_line.h"
#include "platform/win32_os.h"
#include "platform/win32_start_facts.h"
#include "platform/win32_terminal.h"
#include "platform/win32_text.h"
#include "run/run.h"

int main() {
  using namespace qvsum;
  std::string commandTail = cp437FromWide(textAfterProgramName(GetCommandLineW()));
  // Static: the handler keeps pointing at it until the process is gone.
  static EndRequests endRequests;
  installEndRequestHandlers(endRequests);
  RunOutcome outcome;
  {
    Win32Os os(endRequests);
    Win32Terminal terminal;
    Win32Clock clock;
    Win32StartFacts startFacts;
    std::unique_ptr<ParallelMap> parallelMap = makeParallelMap(kMostThreads);
    Platform platform{os, terminal, clock, endRequests, startFacts, *parallelMap};
    outcome = run(commandTail, platform);
  }
  return endOfProcess(outcome, endRequests);
}
