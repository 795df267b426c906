// qvsum: summarises a message tosser's log into the report file qvsum.rpt.
#include <string>

#include "platform/port.h"
#include "platform/system_platform.h"
#include "run/log_name.h"
#include "run/run.h"

int main(int argc, char** argv) {
  using namespace qvsum;
  // Nowhere to say why: the standard error may be closed too.
  if (!openClosedStandardStreams()) return 1;
  std::string commandTail = systemCommandTail().value_or(commandTailFrom(argc, argv));
  // Static: the handlers keep pointing at it until the process is gone.
  static EndRequests endRequests;
  installEndRequestHandlers(endRequests);
  RunOutcome outcome;
  {
    SystemPlatform system(endRequests, kMostThreads);
    outcome = run(commandTail, system.platform());
  }
  return endOfProcess(outcome, endRequests);
}
