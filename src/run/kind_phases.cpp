/*
 * Takes the toss list and then the scan list through the same steps: load, sort, write the sorted
 * file, make the report block from it. A constant for each kind holds its announcement and pause
 * locations, and one lambda does the work with a shared key and a single list slot. An exception
 * in the toss phase keeps the scan phase from starting.
 */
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

}  // namespace

void runKindPhases(FileTable& files, Clock& clock, ParallelMap& map, const PhaseActions& actions,
                   LogCounts counts, std::uint64_t nameSeed) {
  NameKey key = NameKey::fromSeed(nameSeed);
  std::optional<AreaList> list;
  auto runPhase = [&](const PhaseSteps& steps, std::uint64_t count) {
    actions.showLine(steps.announcement);
    if (steps.announcementPause) actions.pause(*steps.announcementPause);
    list.reset();  // never two kinds in memory
    list.emplace(files, map, key);
    // Leaves this phase only: its sorting and its block are skipped, and a dropped toss list does
    // not stop the scan phase.
    if (!list->load(steps.kind, count)) return;  // an empty list file: the kind is dropped
    actions.showLine("Sorting log file...");
    actions.pause(steps.sortingPause);
    list->sort();
    // Must come before writeBlock, which reads the sorted file back and then deletes it.
    list->writeSorted();
    actions.showLine("Writing log file...");
    actions.pause(steps.writingPause);
    ReportWriter(files, clock).writeBlock(steps.kind);
  };
  runPhase(kTossPhase, counts.tossCount);
  runPhase(kScanPhase, counts.scanCount);
}

}  // namespace qvsum
