#include "platform/parallel_map.h"

namespace qvsum {

// One thread on Windows for now: the files and the screen are the same at
// every thread count, only the time differs.
std::unique_ptr<ParallelMap> makeParallelMap(std::size_t /*most*/) { return std::make_unique<SerialMap>(); }

}  // namespace qvsum
