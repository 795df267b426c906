// Reading lines with LineReader out of a page-cached generated log: the
// floor under the log pass. Set QVSUM_BENCH_LOG to measure another file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_files.h"
#include "platform/posix_os.h"
#include "textio/line_reader.h"

namespace {

void BM_ReadLines(benchmark::State& state) {
  const std::string& path = qvsum::bench::sampleLog();
  qvsum::PosixOs os;
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  for (auto _ : state) {
    std::int64_t fd = os.open(path, qvsum::OpenAccess::ReadOnly, false);
    if (fd < 0) {
      state.SkipWithError("cannot open the log");
      return;
    }
    qvsum::LineReader reader(os, static_cast<std::size_t>(state.range(0)));
    reader.attach(static_cast<int>(fd));
    while (!reader.atEnd(qvsum::Location::LogAtEnd)) {
      std::string_view line = reader.readLine(qvsum::Location::LogReadLine);
      benchmark::DoNotOptimize(line.data());
      bytes += line.size() + 2;
      ++lines;
    }
    os.close(static_cast<int>(fd));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadLines)->Arg(128 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
