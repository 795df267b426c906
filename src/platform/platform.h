// Everything a run takes from its surroundings, injected as one bundle so
// that tests drive whole runs with their own pieces.
#pragma once

#include "platform/clock.h"
#include "platform/end_requests.h"
#include "platform/os.h"
#include "platform/parallel_map.h"
#include "platform/start_facts.h"
#include "platform/terminal.h"

namespace qvsum {

struct Platform {
  Os& os;
  Terminal& terminal;
  Clock& clock;
  EndRequests& endRequests;
  StartFacts& startFacts;
  ParallelMap& parallelMap;
};

}  // namespace qvsum
