// How many descriptors the process holds: a test compares the count before
// and after a run to find one left open.
#pragma once

#include <dirent.h>

namespace qvsum::testing {

inline int openDescriptorCount() {
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (::readdir(folder) != nullptr) ++count;
    ::closedir(folder);
  }
  return count;
}

}  // namespace qvsum::testing
