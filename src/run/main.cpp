// qvsum: summarises a message tosser's log into the report file qvsum.rpt.
#include <signal.h>

#include <string>

#include "platform/clock.h"
#include "platform/end_requests.h"
#include "platform/posix_os.h"
#include "platform/start_facts.h"
#include "platform/terminal.h"
#include "run/log_name.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace qvsum;
  std::string commandTail = commandTailFrom(argc, argv);
  RunOutcome outcome;
  {
    EndRequests endRequests;
    installEndRequestHandlers(endRequests);
    PosixOs os;
    PosixTerminal terminal;
    PosixClock clock;
    PosixStartFacts startFacts;
    Platform platform{os, terminal, clock, endRequests, startFacts};
    outcome = run(commandTail, platform);
  }
  if (outcome.end == RunEnd::EndRequested && outcome.signalNumber != 0) {
    // Let the caller see the run was interrupted, as for any program.
    signal(outcome.signalNumber, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, outcome.signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(outcome.signalNumber);
  }
  return exitStatusFor(outcome);
}
