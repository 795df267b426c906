// qvsum for the Windows console: summarises a message tosser's log into the
// report file qvsum.rpt.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/end_requests.h"
#include "platform/parallel_map.h"
#include "platform/win32_clock.h"
#include "platform/win32_os.h"
#include "platform/win32_start_facts.h"
#include "platform/win32_terminal.h"
#include "platform/win32_text.h"
#include "run/run.h"

namespace {

// The raw text after the program's name, as the program has always been
// given it: the name ends at its closing quote, or else at the first blank.
std::wstring_view textAfterProgramName(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line.front() == L'"') {
    at = line.find(L'"', 1);
    at = at == std::wstring_view::npos ? line.size() : at + 1;
  } else {
    while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
  }
  std::wstring_view tail = line.substr(at);
  // The blank that parts the name from its arguments is not theirs.
  if (!tail.empty() && (tail.front() == L' ' || tail.front() == L'\t')) tail.remove_prefix(1);
  return tail;
}

}  // namespace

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
