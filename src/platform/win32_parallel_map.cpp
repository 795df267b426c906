#include <windows.h>

#include <bit>

#include "platform/port.h"

namespace qvsum {

std::size_t usableProcessors() {
  // A process may be held to fewer processors than the machine has (its
  // affinity mask, a job object's).
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<unsigned long long>(process)));
  }
  return 1;
}

// One thread on Windows for now: the files and the screen are the same at
// every thread count, only the time differs.
std::unique_ptr<ParallelMap> makeParallelMap(std::size_t /*most*/) { return std::make_unique<SerialMap>(); }

std::unique_ptr<ParallelMap> makeThreadedMap(std::size_t /*threads*/, std::size_t /*helpersAllowed*/) {
  return std::make_unique<SerialMap>();
}

}  // namespace qvsum
