/*
 * Gives benchmarks their input on disk: the path of one large log, settled on first use, and a
 * folder of their own for small files. ScratchFolder changes the working directory of the whole
 * process, so bare names passed to writeWholeFile and readWholeFile resolve inside it for as long
 * as it lives. What cannot be opened, made or fully written ends in a std::runtime_error.
 */
#include "bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "log_generator.h"

namespace qvsum::bench {
namespace {

std::string benchDir() {
  const char* dir = std::getenv("QVSUM_BENCH_DIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

void readThrough(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + path);
  std::vector<char> buffer(1 << 20);
  // The bytes are dropped, as only the reading matters; the loop ends at end of file or at a read
  // error.
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace

const std::string& sampleLog() {
  static const std::string path = [] {
    if (const char* given = std::getenv("QVSUM_BENCH_LOG"); given != nullptr && *given != '\0') {
      readThrough(given);
      return std::string(given);
    }
    const char* mib = std::getenv("QVSUM_BENCH_LOG_MIB");
    std::uint64_t size = (mib != nullptr ? std::strtoull(mib, nullptr, 10) : 256) << 20;
    std::string made = benchDir() + "/qvsum-bench-" + std::to_string(size >> 20) + "MiB.log";
    std::error_code error;
    // For a file that does not exist, file_size returns the largest value, which is not below
    // size, so only error reveals it.
    if (std::filesystem::file_size(made, error) < size || error) {
      if (!writeLog(made, size, LogShape{})) throw std::runtime_error("cannot write " + made);
    }
    readThrough(made);
    return made;
  }();
  return path;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = benchDir() + "/qvsum-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overloads report failures without throwing, as a destructor must not. The
  // folder is left before it is removed.
  std::error_code error;
  std::filesystem::current_path(previous_, error);
  std::filesystem::remove_all(path_, error);
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw std::runtime_error("cannot write " + path);
  }
  std::fclose(file);
}

std::string readWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

}  // namespace qvsum::bench
