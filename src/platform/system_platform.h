// The platform of the system the program is built for, made once by main:
// its file services, terminal, clock, start facts and parallel map, and the
// command tail as the system hands it over. Made, it also lets a write the
// system refuses (a pipe without a reader, a file past its size limit) fail
// with its error instead of ending the process.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/end_requests.h"
#include "platform/platform.h"

namespace qvsum {

class SystemPlatform {
 public:
  // The parallel map has as many threads as processors the process may
  // use, up to `mostThreads`.
  SystemPlatform(EndRequests& endRequests, std::size_t mostThreads);
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  Platform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Before anything else is opened: the standard descriptors found closed are
// opened on the null device, so that no file the run opens takes one's
// place and gets what is said there. They stay unusable, as the caller
// left them: `--help >&-` still fails to write its answer. False when that
// cannot be done.
bool openClosedStandardStreams();

// The text after the program's name where the system hands the command line
// over as one text (Windows); none where it hands over words, for the caller
// to join.
std::optional<std::string> systemCommandTail();

}  // namespace qvsum
