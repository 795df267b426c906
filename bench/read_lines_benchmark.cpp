// Reading lines with LineReader out of a page-cached generated log: the
// floor under the log pass. Set QVSUM_BENCH_LOG to measure another file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_files.h"

namespace {

void BM_ReadLines(benchmark::State& state) {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::size_t chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    bool read = qvsum::bench::readSampleLog(state, chunk, [&](qvsum::LineReader& reader) {
      while (!reader.atEnd(qvsum::Location::LogAtEnd)) {
        std::string_view line = reader.readLine(qvsum::Location::LogReadLine);
        benchmark::DoNotOptimize(line.data());
        bytes += line.size() + 2;
        ++lines;
      }
    });
    if (!read) return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLines)->Arg(128 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same lines handed to a visitor, as the log pass takes them.
void BM_ForEachLine(benchmark::State& state) {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::size_t chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    bool read = qvsum::bench::readSampleLog(state, chunk, [&](qvsum::LineReader& reader) {
      reader.forEachLine<qvsum::NoMarks>(
          [&](std::string_view line, qvsum::LineMarks) {
            benchmark::DoNotOptimize(line.data());
            bytes += line.size() + 2;
            ++lines;
          },
          qvsum::Location::LogAtEnd, qvsum::Location::LogReadLine);
    });
    if (!read) return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ForEachLine)->Arg(128 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
