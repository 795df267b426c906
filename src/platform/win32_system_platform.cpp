/*
 * Builds the Windows services of a run as one block and hands them out as a single Platform. It
 * also reads the command tail as code page 437 text.
 */
#include <windows.h>

#include "platform/win32_clock.h"
#include "platform/win32_command_line.h"
#include "platform/win32_os.h"
#include "platform/win32_start_facts.h"
#include "platform/win32_terminal.h"
#include "platform/win32_text.h"
#include "platform/system_platform.h"

namespace qvsum {

struct SystemPlatform::Parts {
  // The Win32Os keeps a pointer to endRequests, so the caller's object must outlive this one.
  Parts(EndRequests& endRequests, std::size_t mostThreads)
      : os(endRequests),
        parallelMap(makeParallelMap(mostThreads)),
        platform{os, terminal, clock, endRequests, startFacts, *parallelMap} {}

  Win32Os os;
  Win32Terminal terminal;
  Win32Clock clock;
  Win32StartFacts startFacts;
  std::unique_ptr<ParallelMap> parallelMap;
  // Must stay last: members are built in declaration order, and this one dereferences parallelMap.
  Platform platform;
};

SystemPlatform::SystemPlatform(EndRequests& endRequests, std::size_t mostThreads)
    : parts_(std::make_unique<Parts>(endRequests, mostThreads)) {}
// Defined here because deleting Parts needs its full definition.
SystemPlatform::~SystemPlatform() = default;
Platform& SystemPlatform::platform() { return parts_->platform; }

// The raw text after the program's name, in the console's code page 437.
std::optional<std::string> systemCommandTail() { return cp437FromWide(textAfterProgramName(GetCommandLineW())); }

}  // namespace qvsum
