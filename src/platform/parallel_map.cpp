/*
 * Runs jobs without asking produceMayWait, as nothing is in flight at a produce.
 */
#include "platform/parallel_map.h"

namespace qvsum {

void SerialMap::runJob(std::size_t slots, const Job& job) {
  for (std::size_t slot = 0;; slot = (slot + 1) % slots) {
    if (!job.produce(slot)) return;
    job.work(slot);
    if (!job.take(slot)) return;
  }
}

}  // namespace qvsum
