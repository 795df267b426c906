#include "platform/system_platform.h"

#ifdef _WIN32
#include "platform/win32_clock.h"
#include "platform/win32_os.h"
#include "platform/win32_start_facts.h"
#include "platform/win32_terminal.h"
#else
#include "platform/posix_clock.h"
#include "platform/posix_os.h"
#include "platform/posix_start_facts.h"
#include "platform/posix_terminal.h"
#endif

namespace qvsum {

#ifdef _WIN32
using SystemOs = Win32Os;
using SystemTerminal = Win32Terminal;
using SystemClock = Win32Clock;
using SystemStartFacts = Win32StartFacts;
#else
using SystemOs = PosixOs;
using SystemTerminal = PosixTerminal;
using SystemClock = PosixClock;
using SystemStartFacts = PosixStartFacts;
#endif

struct SystemPlatform::Parts {
  Parts(EndRequests& endRequests, std::size_t mostThreads)
      : os(endRequests),
        startFacts(endRequests),
        parallelMap(makeParallelMap(mostThreads)),
        platform{os, terminal, clock, endRequests, startFacts, *parallelMap} {}

  SystemOs os;
  SystemTerminal terminal;
  SystemClock clock;
  SystemStartFacts startFacts;
  std::unique_ptr<ParallelMap> parallelMap;
  Platform platform;
};

SystemPlatform::SystemPlatform(EndRequests& endRequests, std::size_t mostThreads)
    : parts_(std::make_unique<Parts>(endRequests, mostThreads)) {}
SystemPlatform::~SystemPlatform() = default;
Platform& SystemPlatform::platform() { return parts_->platform; }

}  // namespace qvsum
