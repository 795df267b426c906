/*
 * Builds the POSIX services as direct members of one heap block and hands them out through a
 * single Platform; only the parallel map comes from a factory.
 */
#include "platform/posix_clock.h"
#include "platform/posix_os.h"
#include "platform/posix_parallel_map.h"
#include "platform/posix_start_facts.h"
#include "platform/posix_terminal.h"
#include "platform/system_platform.h"

namespace qvsum {

struct SystemPlatform::Parts {
  Parts(EndRequests& endRequests, std::size_t mostThreads)
      : os(endRequests),
        parallelMap(makeParallelMap(mostThreads)),
        platform{os, terminal, clock, endRequests, startFacts, *parallelMap} {}

  PosixOs os;
  PosixTerminal terminal;
  PosixClock clock;
  PosixStartFacts startFacts;
  std::unique_ptr<ParallelMap> parallelMap;
  // Declared last, since members are built in declaration order and this one is put together from
  // those above.
  Platform platform;
};

SystemPlatform::SystemPlatform(EndRequests& endRequests, std::size_t mostThreads)
    : parts_(std::make_unique<Parts>(endRequests, mostThreads)) {}
SystemPlatform::~SystemPlatform() = default;
Platform& SystemPlatform::platform() { return parts_->platform; }

std::optional<std::string> systemCommandTail() { return std::nullopt; }  // argv's words

}  // namespace qvsum
