// The toss phase and then the scan phase: each announces its steps, pauses,
// has its kind's list loaded, sorted and written, and its block appended.
// A kind whose list file is empty is dropped after its first line. Both
// lists hash their names with the key spread from `nameSeed`.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "logpass/log_pass.h"
#include "platform/clock.h"
#include "platform/parallel_map.h"
#include "textio/file_table.h"
#include "base/locations.h"

namespace qvsum {

struct PhaseActions {
  std::function<void(std::string_view)> showLine;
  std::function<void(Location)> pause;
};

void runKindPhases(FileTable& files, Clock& clock, ParallelMap& map, const PhaseActions& actions,
                   LogCounts counts, std::uint64_t nameSeed);

}  // namespace qvsum
