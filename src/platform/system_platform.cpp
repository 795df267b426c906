#include "platform/system_platform.h"

#ifdef _WIN32
#include "platform/win32_clock.h"
#include "platform/win32_os.h"
#include "platform/win32_start_facts.h"
#include "platform/win32_terminal.h"
#else
#include <signal.h>

#include "platform/posix_clock.h"
#include "platform/posix_os.h"
#include "platform/posix_start_facts.h"
#include "platform/posix_terminal.h"
#endif

namespace qvsum {
namespace {

#ifdef _WIN32
using SystemOs = Win32Os;
using SystemTerminal = Win32Terminal;
using SystemClock = Win32Clock;
using SystemStartFacts = Win32StartFacts;

void letFailedWritesReturn() {}  // no write raises a signal there
#else
using SystemOs = PosixOs;
using SystemTerminal = PosixTerminal;
using SystemClock = PosixClock;
using SystemStartFacts = PosixStartFacts;

// A write to a pipe whose reader has gone, or past the file-size limit,
// would kill the process on the spot, the terminal still taken: ignored,
// the write fails and the run ends with its error number like any other.
void letFailedWritesReturn() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}
#endif

}  // namespace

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
    : parts_(std::make_unique<Parts>(endRequests, mostThreads)) {
  letFailedWritesReturn();
}
SystemPlatform::~SystemPlatform() = default;
Platform& SystemPlatform::platform() { return parts_->platform; }

}  // namespace qvsum
