// qvsum: summarises a message tosser's log into the report file qvsum.rpt.
#include <memory>
#include <string>

#include "platform/posix_clock.h"
#include "platform/end_requests.h"
#include "platform/posix_os.h"
#include "platform/posix_parallel_map.h"
#include "platform/posix_start_facts.h"
#include "platform/posix_terminal.h"
#include "run/log_name.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace qvsum;
  std::string commandTail = commandTailFrom(argc, argv);
  // Static: the handlers keep pointing at it until the process is gone.
  static EndRequests endRequests;
  installEndRequestHandlers(endRequests);
  RunOutcome outcome;
  {
    PosixOs os(endRequests);
    PosixTerminal terminal;
    PosixClock clock;
    PosixStartFacts startFacts;
    std::unique_ptr<ParallelMap> parallelMap = makeParallelMap(kMostThreads);
    Platform platform{os, terminal, clock, endRequests, startFacts, *parallelMap};
    outcome = run(commandTail, platform);
  }
  return endOfProcess(outcome, endRequests);
}
