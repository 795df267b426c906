// Reading the lines of a page-cached generated log a batch at a time: the
// floor under the log pass. Set QVSUM_BENCH_LOG to measure another file.
#include <benchmark/benchmark.h>

#include "bench_files.h"

namespace {

void BM_ReadBatches(benchmark::State& state) {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  qvsum::LineBatch batch(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    bool read = qvsum::bench::readSampleLog(state, [&](qvsum::LineSource& source) {
      while (source.fill(batch, qvsum::Location::LogAtEnd, qvsum::Location::LogReadLine)) {
        bytes += batch.size();
        for (std::string_view line : qvsum::LineCursor(batch)) {
          benchmark::DoNotOptimize(line.data());
          ++lines;
        }
      }
    });
    if (!read) return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadBatches)->Arg(32 * 1024)->Arg(128 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
