// The log pass without its list files: lines read and classified into a
// piece's entries, the way each thread of the pass does, out of a
// page-cached generated log, on one thread. What is left above
// BM_ReadStretches is the classifying and the copying of entries.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_files.h"
#include "logpass/log_piece.h"

namespace {

class ScannedPieces : public qvsum::bench::StretchInHand {
 public:
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;

  std::size_t finish() {
    piece_.reserve(stretch.size());
    piece_.scan(stretch.data(), stretch.size(), fileEnds);
    entries += piece_.toss().count() + piece_.scanned().count();
    bytes += piece_.taken();
    return piece_.end() == qvsum::PieceEnd::Lines ? piece_.taken() : qvsum::LineReader::kFileEnded;
  }

 private:
  qvsum::LogPiece piece_;
};

void BM_ScanLog(benchmark::State& state) {
  ScannedPieces scanned;
  for (auto _ : state) {
    bool read = qvsum::bench::readSampleLog(state, 512 * 1024, [&](qvsum::LineReader& reader) {
      reader.forEachSpan(scanned, qvsum::Location::LogAtEnd, qvsum::Location::LogReadLine);
    });
    if (!read) return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(scanned.bytes));
  state.counters["entries"] = static_cast<double>(scanned.entries);
}
BENCHMARK(BM_ScanLog)->Unit(benchmark::kMillisecond);

}  // namespace
