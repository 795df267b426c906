// Files the micro-benchmarks work on, kept out of the repository: a
// generated log under /tmp (or $QVSUM_BENCH_DIR), made once per process and
// read once so that it is page-cached, and a scratch folder to run in.
#pragma once

#include <string>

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

void writeWholeFile(const std::string& path, const std::string& bytes);
std::string readWholeFile(const std::string& path);

}  // namespace qvsum::bench
