#include "run/kind_phases.h"

#include <optional>

#include "report/area_list.h"
#include "report/report_writer.h"

namespace qvsum {
namespace {

struct PhaseSteps {
  ListKind kind;
  std::string_view announcement;
  std::optional<Location> announcementPause;  // the scan phase goes straight on
  Location sortingPause;
  Location writingPause;
};

constexpr PhaseSteps kTossPhase = {ListKind::Toss, "Analyzing toss log file...",
                                   Location::TossAnalyzingPause, Location::TossSortingPause,
                                   Location::TossWritingPause};
constexpr PhaseSteps kScanPhase = {ListKind::Scan, "Analyzing scan log file...", std::nullopt,
                                   Location::ScanSortingPause, Location::ScanWritingPause};

void runPhase(const PhaseSteps& steps, std::uint64_t count, std::optional<AreaList>& list,
              FileTable& files, Clock& clock, ParallelMap& map, const NameKey& key, const PhaseActions& actions) {
  actions.showLine(steps.announcement);
  if (steps.announcementPause) actions.pause(*steps.announcementPause);
  list.reset();  // never two kinds in memory
  list.emplace(files, map, key);
  if (!list->load(steps.kind, count)) return;
  actions.showLine("Sorting log file...");
  actions.pause(steps.sortingPause);
  list->sort();
  list->writeSorted();
  actions.showLine("Writing log file...");
  actions.pause(steps.writingPause);
  ReportWriter(files, clock).writeBlock(steps.kind);
}

}  // namespace

void runKindPhases(FileTable& files, Clock& clock, ParallelMap& map, const PhaseActions& actions,
                   LogCounts counts, std::uint64_t nameSeed) {
  NameKey key = NameKey::fromSeed(nameSeed);
  std::optional<AreaList> list;
  runPhase(kTossPhase, counts.tossCount, list, files, clock, map, key, actions);
  runPhase(kScanPhase, counts.scanCount, list, files, clock, map, key, actions);
}

}  // namespace qvsum
