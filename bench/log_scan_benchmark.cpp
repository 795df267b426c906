// The log pass without its list files: lines read and classified, the way
// the pass does, out of a page-cached generated log. What is left above
// BM_ReadLines is the classifying.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_files.h"
#include "logpass/line_classifier.h"

namespace {

void BM_ScanLog(benchmark::State& state) {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
  for (auto _ : state) {
    bool read = qvsum::bench::readSampleLog(state, 128 * 1024, [&](qvsum::LineReader& reader) {
      reader.forEachLine<qvsum::MarkerStarts>(
          [&](std::string_view line, qvsum::LineMarks marks) {
            qvsum::LineEntries found = qvsum::classifyMarkedLine(line, marks);
            entries += found.hasToss + found.hasScan;
            benchmark::DoNotOptimize(found);
            bytes += line.size() + 2;
          },
          qvsum::Location::LogAtEnd, qvsum::Location::LogReadLine);
    });
    if (!read) return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ScanLog)->Unit(benchmark::kMillisecond);

}  // namespace
