// qvsum_bench_run: one whole run of the program, for measuring. The same run
// sequence and code as qvsum (log pass, both kind phases, the report
// appended to qvsum.rpt in the current folder), but the pauses take no time
// and nothing is shown. Not a replacement for qvsum, which keeps its pauses.
//   usage: qvsum_bench_run [log name]
#include <memory>
#include <string>

#include "headless_terminal.h"
#include "instant_clock.h"
#include "platform/port.h"
#include "run/log_name.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace qvsum;
  std::string commandTail = commandTailFrom(argc, argv);
  EndRequests endRequests;
  installEndRequestHandlers(endRequests);
  std::unique_ptr<Os> os = makeSystemOs(endRequests);
  bench::HeadlessTerminal terminal;
  bench::InstantClock clock;
  std::unique_ptr<StartFacts> startFacts = makeSystemStartFacts();
  std::unique_ptr<ParallelMap> parallelMap = makeParallelMap(kMostThreads);
  Platform platform{*os, terminal, clock, endRequests, *startFacts, *parallelMap};
  RunOutcome outcome = run(commandTail, platform);
  return exitStatusFor(outcome);
}
