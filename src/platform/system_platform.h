// The platform of the system the program is built for, made once by main
// from the port's factories: its file services, terminal, clock, start
// facts and parallel map. Made, it also lets a write the system refuses
// fail with its error instead of ending the process.
#pragma once

#include <cstddef>
#include <memory>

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

}  // namespace qvsum
