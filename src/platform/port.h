// What a port of the program provides: everything the rest of the program
// takes from the system it runs on. A port is a set of files, posix_*.cpp
// or win32_*.cpp, chosen by name when the program is built; between them
// they define every function declared here and in the headers included
// below, each once. The interfaces say what each piece does; the factories
// make the system's own, so that no header outside a port's files names
// its classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/end_requests.h"      // the end-request handlers
#include "platform/failures.h"          // what a failure means
#include "platform/help_conventions.h"  // how the system's programs are asked for help
#include "platform/os.h"
#include "platform/parallel_map.h"
#include "platform/paths.h"  // how the system writes paths
#include "platform/start_facts.h"
#include "platform/terminal.h"

namespace qvsum {

// The file services. Without end requests to heed, an interrupted call is
// always asked again.
std::unique_ptr<Os> makeSystemOs();
std::unique_ptr<Os> makeSystemOs(const EndRequests& endRequests);

// The controlling terminal, or a headless one when the process has none.
std::unique_ptr<Terminal> makeSystemTerminal();

std::unique_ptr<Clock> makeSystemClock();

// With end requests, a write to a standard stream that waits gives way to
// one.
std::unique_ptr<StartFacts> makeSystemStartFacts();
std::unique_ptr<StartFacts> makeSystemStartFacts(const EndRequests& endRequests);

// The processors this process may run on (its affinity), at least 1.
std::size_t usableProcessors();

// The map for the program's runs: as many threads as processors the
// process may use, up to `most`; one thread when no more can be had.
std::unique_ptr<ParallelMap> makeParallelMap(std::size_t most);

// A map of `threads` threads whatever the processors, as if the system
// refused every helper past the first `helpersAllowed`: the map then works
// with the threads it got, down to the caller alone. A port without
// threads gives one. May throw std::bad_alloc.
std::unique_ptr<ParallelMap> makeThreadedMap(std::size_t threads,
                                             std::size_t helpersAllowed = SIZE_MAX);

// Before anything else is opened: the standard descriptors found closed are
// opened on the null device, so that no file the run opens takes one's
// place and gets what is said there. They stay unusable, as the caller
// left them: `--help >&-` still fails to write its answer. False when that
// cannot be done.
bool openClosedStandardStreams();

// Lets a write the system refuses (a pipe without a reader, a file past its
// size limit) fail with its error instead of ending the process.
void letFailedWritesReturn();

// The text after the program's name where the system hands the command line
// over as one text (Windows); none where it hands over words, for the caller
// to join.
std::optional<std::string> systemCommandTail();

}  // namespace qvsum
