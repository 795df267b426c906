// An area list's sort and its sorted file, and the report block written
// from that file, for a toss list file of generated entries: names that
// repeat (the usual log) and names that hardly ever do. And the loading of
// names made to collide under an unkeyed name hash, beside random ones.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_files.h"
#include "colliding_names.h"
#include "instant_clock.h"
#include "log_generator.h"
#include "platform/parallel_map.h"
#include "platform/port.h"
#include "report/area_list.h"
#include "report/report_writer.h"

namespace {

using qvsum::ListKind;

// `entries` toss entries, one per line: names of the generated log, or
// (`distinct`) each made unique by a number before it.
std::string listFile(std::size_t entries, bool distinct) {
  qvsum::bench::LogGenerator generator(qvsum::bench::LogShape{});
  const std::vector<std::string>& names = generator.areaNames();
  std::string bytes;
  std::uint64_t state = 12345;
  for (std::size_t i = 0; i < entries; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::size_t pick = static_cast<std::size_t>((state >> 33) % names.size());
    pick = pick * pick / names.size();  // the first names more often
    if (distinct) bytes += std::to_string(state >> 40) + ' ';
    bytes += names[pick];
    bytes += "\r\n";
  }
  return bytes;
}

// A million entries, of repeating or of distinct names.
void listShapes(benchmark::internal::Benchmark* family) {
  family->ArgsProduct({{1 << 20}, {0, 1}})->ArgNames({"entries", "distinct"})->Unit(benchmark::kMillisecond);
}

// The toss list file of a benchmark's shape, in a scratch folder, and what
// loading it takes.
struct ListOnDisk {
  explicit ListOnDisk(const benchmark::State& state)
      : ListOnDisk(static_cast<std::size_t>(state.range(0)),
                   listFile(static_cast<std::size_t>(state.range(0)), state.range(1) != 0)) {}
  ListOnDisk(std::size_t entryCount, std::string bytes) : entries(entryCount), list(std::move(bytes)) {
    qvsum::bench::writeWholeFile("qv.log", list);
  }
  void count(benchmark::State& state, std::size_t bytes) const {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entries));
    if (bytes > 0) state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  }

  qvsum::bench::ScratchFolder folder;
  std::size_t entries;
  std::string list;
  std::unique_ptr<qvsum::Os> system = qvsum::makeSystemOs();
  qvsum::Os& os = *system;
  qvsum::SerialMap map;
  qvsum::NameKey key = qvsum::NameKey::fromSeed(std::random_device{}());  // as a run draws its own
};

void BM_LoadAreaList(benchmark::State& state) {
  ListOnDisk disk(state);
  for (auto _ : state) {
    qvsum::FileTable files(disk.os);
    qvsum::AreaList areas(files, disk.map, disk.key);
    areas.load(ListKind::Toss, disk.entries);
  }
  disk.count(state, disk.list.size());
}
BENCHMARK(BM_LoadAreaList)->Apply(listShapes);

// Long look-alike names that all shared one unkeyed hash value
// (colliding:1), against as many random names of their length.
void BM_LoadCollidingNames(benchmark::State& state) {
  constexpr std::size_t kNames = 200'000;
  bool colliding = state.range(0) != 0;
  ListOnDisk disk(kNames, colliding ? qvsum::bench::collidingList(kNames) : qvsum::bench::randomList(kNames));
  for (auto _ : state) {
    qvsum::FileTable files(disk.os);
    qvsum::AreaList areas(files, disk.map, disk.key);
    areas.load(ListKind::Toss, disk.entries);
  }
  disk.count(state, disk.list.size());
}
BENCHMARK(BM_LoadCollidingNames)->Arg(0)->Arg(1)->ArgName("colliding")->Unit(benchmark::kMillisecond);

void BM_SortAreaList(benchmark::State& state) {
  ListOnDisk disk(state);
  for (auto _ : state) {
    state.PauseTiming();
    qvsum::FileTable files(disk.os);
    std::optional<qvsum::AreaList> list(std::in_place, files, disk.map, disk.key);
    list->load(ListKind::Toss, disk.entries);
    state.ResumeTiming();
    list->sort();
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  disk.count(state, 0);
}
// Each round loads the list anew, untimed: a few rounds are enough.
BENCHMARK(BM_SortAreaList)->Apply(listShapes)->Iterations(5);

void BM_WriteSorted(benchmark::State& state) {
  ListOnDisk disk(state);
  qvsum::FileTable files(disk.os);
  qvsum::AreaList areas(files, disk.map, disk.key);
  areas.load(ListKind::Toss, disk.entries);
  areas.sort();
  for (auto _ : state) areas.writeSorted();
  disk.count(state, disk.list.size());
}
BENCHMARK(BM_WriteSorted)->Apply(listShapes);

// ReportWriter::writeBlock deletes its files: each round starts from copies.
void BM_WriteBlock(benchmark::State& state) {
  ListOnDisk disk(state);
  qvsum::bench::InstantClock clock;
  std::string sorted;
  {
    qvsum::FileTable files(disk.os);
    qvsum::AreaList areas(files, disk.map, disk.key);
    areas.load(ListKind::Toss, disk.entries);
    areas.sort();
    areas.writeSorted();
    sorted = qvsum::bench::readWholeFile("qv.tmp");
  }
  for (auto _ : state) {
    state.PauseTiming();
    qvsum::bench::writeWholeFile("qv.log", "");
    qvsum::bench::writeWholeFile("qv.tmp", sorted);
    qvsum::bench::writeWholeFile("qvsum.rpt", "");
    state.ResumeTiming();
    qvsum::FileTable files(disk.os);
    qvsum::ReportWriter(files, clock).writeBlock(ListKind::Toss);
  }
  disk.count(state, sorted.size());
}
BENCHMARK(BM_WriteBlock)->Apply(listShapes);

}  // namespace
