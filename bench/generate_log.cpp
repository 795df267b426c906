// qvsum_genlog: writes a generated tosser log for measurements.
//   usage: qvsum_genlog SIZE FILE [--seed N] [--areas N] [--skew X] [--timed-toss PERCENT] [--distinct N]
// SIZE in bytes, or with a K, M or G suffix (binary units).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log_generator.h"

namespace {

// Accepts digits with at most one suffix letter: "4M" gives 4 << 20 = 4194304, while "4MB" fails
// on the B left over. Text without a number, or a number too large for strtoull, is refused too;
// on failure bytes keeps its value.
bool parseSize(const char* text, std::uint64_t& bytes) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  int shift = 0;
  if (*end == 'K' || *end == 'k') shift = 10;
  if (*end == 'M' || *end == 'm') shift = 20;
  if (*end == 'G' || *end == 'g') shift = 30;
  // Steps past the suffix so that the next test can demand the end of the text.
  if (shift != 0) ++end;
  if (*end != '\0') return false;
  bytes = static_cast<std::uint64_t>(value) << shift;
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: qvsum_genlog SIZE FILE [--seed N] [--areas N] [--skew X] [--timed-toss PERCENT] [--distinct N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::uint64_t bytes = 0;
  if (!parseSize(argv[1], bytes)) return usage();
  qvsum::bench::LogShape shape;
  // Options come in pairs of name and value after SIZE and FILE; a last name without its value is
  // a usage error.
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    std::string option = argv[i];
    if (option == "--seed") {
      shape.seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--areas") {
      shape.areas = std::strtoull(argv[i + 1], nullptr, 10);
      // The generator needs at least one name: it picks from the list and sets the last cumulative
      // weight.
      if (shape.areas == 0) return usage();
    } else if (option == "--skew") {
      shape.skew = std::strtod(argv[i + 1], nullptr);
    } else if (option == "--timed-toss") {
      shape.timedTossPercent = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
      if (shape.timedTossPercent > 100) return usage();
    } else if (option == "--distinct") {
      shape.distinctNames = std::strtoull(argv[i + 1], nullptr, 10);
      // In LogShape a zero means that distinct names are off, so it is not accepted as a count.
      if (shape.distinctNames == 0) return usage();
    } else {
      return usage();
    }
  }
  if (!qvsum::bench::writeLog(argv[2], bytes, shape)) {
    // Relies on writeLog leaving the errno of a failed open or write in place.
    std::fprintf(stderr, "qvsum_genlog: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  return 0;
}
