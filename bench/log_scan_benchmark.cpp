// The log pass on one thread, lists written to a scratch folder: what is
// left above BM_ReadBatches is the classifying, the entries and the writes.
#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "logpass/log_pass.h"
#include "platform/port.h"
#include "textio/file_table.h"

namespace {

class NoProgress final : public qvsum::LineProgress {
 public:
  void lineRead(std::uint64_t) override {}
};

void BM_LogPass(benchmark::State& state) {
  qvsum::bench::ScratchFolder folder;
  std::unique_ptr<qvsum::Os> system = qvsum::makeSystemOs();
  qvsum::Os& os = *system;
  qvsum::SerialMap map;
  NoProgress progress;
  std::uint64_t entries = 0;
  for (auto _ : state) {
    qvsum::FileTable files(os);
    qvsum::LogCounts counts = qvsum::LogPass::run(files, qvsum::bench::sampleLog(), progress, map);
    entries += counts.tossCount + counts.scanCount;
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_LogPass)->Unit(benchmark::kMillisecond);

}  // namespace
