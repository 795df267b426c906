// Reading lines with LineReader out of a page-cached generated log: the
// floor under the log pass. Set QVSUM_BENCH_LOG to measure another file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_files.h"
#include "textio/piece_lines.h"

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

// The same lines a stretch at a time, each stretch listed in one piece, as
// one thread of the log pass takes them (with the reads made ahead).
class ListedLines : public qvsum::bench::StretchInHand {
 public:
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;

  std::size_t finish() {
    marks_.resize(qvsum::line_stops::marksFor(stretch.size()));
    qvsum::PieceLines taken = qvsum::forEachPieceLine<qvsum::NoMarks>(
        stretch.data(), stretch.size(), fileEnds, qvsum::LineReader::kMaxLineLength, stops_, marks_.data(),
        [this](std::string_view line, qvsum::LineMarks) {
          benchmark::DoNotOptimize(line.data());
          bytes += line.size() + 2;
          ++lines;
        });
    return taken.end == qvsum::PieceEnd::Lines ? taken.taken : qvsum::LineReader::kFileEnded;
  }

 private:
  std::uint32_t stops_[qvsum::line_stops::kBatch + qvsum::line_stops::kBlock];
  std::vector<qvsum::BlockMarks> marks_;
};

void BM_ReadStretches(benchmark::State& state) {
  ListedLines listed;
  std::size_t chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    bool read = qvsum::bench::readSampleLog(state, chunk, [&](qvsum::LineReader& reader) {
      reader.forEachSpan(listed, qvsum::Location::LogAtEnd, qvsum::Location::LogReadLine);
    });
    if (!read) return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(listed.bytes));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(listed.lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadStretches)->Arg(128 * 1024)->Arg(512 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
