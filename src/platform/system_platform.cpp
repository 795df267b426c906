/*
 * Holds each service behind its interface, so that nothing here depends on which system's
 * factories supply it.
 */
#include "platform/system_platform.h"

#include "platform/port.h"

namespace qvsum {

struct SystemPlatform::Parts {
  Parts(EndRequests& endRequests, std::size_t mostThreads)
      : os(makeSystemOs(endRequests)),
        terminal(makeSystemTerminal()),
        clock(makeSystemClock()),
        startFacts(makeSystemStartFacts(endRequests)),
        parallelMap(makeParallelMap(mostThreads)),
        platform{*os, *terminal, *clock, endRequests, *startFacts, *parallelMap} {}

  std::unique_ptr<Os> os;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<StartFacts> startFacts;
  std::unique_ptr<ParallelMap> parallelMap;
  // Last, because its initialiser dereferences the pointers above, which must be filled by then.
  Platform platform;
};

SystemPlatform::SystemPlatform(EndRequests& endRequests, std::size_t mostThreads)
    : parts_(std::make_unique<Parts>(endRequests, mostThreads)) {
  letFailedWritesReturn();
}
// Defaulted here, where Parts is complete: unique_ptr cannot delete the incomplete type the header
// declares.
SystemPlatform::~SystemPlatform() = default;
Platform& SystemPlatform::platform() { return parts_->platform; }

}  // namespace qvsum
