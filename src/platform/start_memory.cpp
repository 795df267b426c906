#include "platform/start_memory.h"

#include <cstdlib>
#include <cstring>

namespace qvsum {

bool startWorkingSetAvailable() {
  void* block = std::malloc(kStartWorkingSet);
  if (block == nullptr) return false;
  std::memset(block, 0, kStartWorkingSet);  // make the pages real, not just promised
  std::free(block);
  return true;
}

}  // namespace qvsum
