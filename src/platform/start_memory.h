// Whether the memory a run needs at its start can be had.
#pragma once

#include <cstddef>

namespace qvsum {

// The working set of a run: read and write buffers, the screen model.
inline constexpr std::size_t kStartWorkingSet = 1 << 20;

bool startWorkingSetAvailable();

}  // namespace qvsum
