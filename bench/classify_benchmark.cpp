// Classifying lines of a generated log, held in memory.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "log_generator.h"
#include "logpass/line_classifier.h"

namespace {

// The lines are views into bytes, so bytes must be complete before the first view is taken and
// stay unchanged afterwards.
struct SampleLines {
  std::string bytes;
  std::vector<std::string_view> lines;
};

const SampleLines& sampleLines() {
  static const SampleLines sample = [] {
    SampleLines made;
    qvsum::bench::LogGenerator(qvsum::bench::LogShape{}).generate(
        16 << 20, [&made](std::string_view piece) { made.bytes += piece; });
    std::string_view rest = made.bytes;
    // From "AB\r\n\r\n" this takes "AB" and then an empty line, stepping over both end bytes each
    // time. Text after the last CR LF would not become a line.
    for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(end + 2)) {
      made.lines.push_back(rest.substr(0, end));
    }
    return made;
  }();
  return sample;
}

void BM_ClassifyLine(benchmark::State& state) {
  const SampleLines& sample = sampleLines();
  std::size_t entries = 0;
  for (auto _ : state) {
    for (std::string_view line : sample.lines) {
      qvsum::LineEntries found = qvsum::classifyLine(qvsum::withoutLeadingBlanks(line));
      entries += found.hasToss + found.hasScan;
      // Keeps the classifying from being optimized away, since the result is otherwise used only
      // for its two flags.
      benchmark::DoNotOptimize(found);
    }
  }
  benchmark::DoNotOptimize(entries);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sample.lines.size()));
  // The byte rate counts the CR LF ends too, though the classifier is not given them.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.bytes.size()));
}
BENCHMARK(BM_ClassifyLine)->Unit(benchmark::kMillisecond);

}  // namespace
