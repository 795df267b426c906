#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/port.h"

namespace qvsum {

std::size_t usableProcessors() {
#if defined(__linux__)
  // A process may be held to fewer processors than the machine has
  // (taskset, cgroups' cpusets): more threads would only wait for them.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    return std::max(static_cast<std::size_t>(CPU_COUNT(&allowed)), std::size_t{1});
  }
#endif
  return std::max(static_cast<std::size_t>(std::thread::hardware_concurrency()), std::size_t{1});
}

}  // namespace qvsum
