// Files the micro-benchmarks work on, kept out of the repository: a
// generated log under /tmp (or $QVSUM_BENCH_DIR), made once per process and
// read once so that it is page-cached, and a scratch folder to run in.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/port.h"
#include "textio/line_source.h"
#include "textio/text_file.h"

#include <string>
#include <string_view>

namespace qvsum::bench {

// $QVSUM_BENCH_LOG when set; otherwise a generated log of
// $QVSUM_BENCH_LOG_MIB (default 256) MiB.
const std::string& sampleLog();

// Makes a fresh folder and enters it; leaves and removes it when destroyed.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string path_;
  std::string previous_;
};

// Opens the sample log once per benchmark iteration and hands a line
// source on it to `read`; false (and the benchmark marked failed) when the
// log cannot be opened.
template <class Read>
bool readSampleLog(benchmark::State& state, Read&& read) {
  std::unique_ptr<Os> system = makeSystemOs();
  Os& os = *system;
  std::int64_t fd = os.open(sampleLog(), OpenAccess::ReadOnly, false, Links::FollowAny);
  if (fd < 0) {
    state.SkipWithError("cannot open the log");
    return false;
  }
  // The batches are the benchmark's own, of the sizes it measures.
  LineSource source(os, LineEnds::AsFirstLineEnd, TextFileOptions{}.logReadSize);
  source.attach(static_cast<int>(fd), false);
  read(source);
  os.close(static_cast<int>(fd));
  return true;
}

void writeWholeFile(const std::string& path, const std::string& bytes);
std::string readWholeFile(const std::string& path);

}  // namespace qvsum::bench
