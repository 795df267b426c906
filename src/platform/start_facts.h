// What the program checks before it starts, the seed it takes from the
// system's random source, and the standard streams it says things on: why
// it will not start, the answers to --help and --version (standard
// output), and a copy of a failure's report (standard error). The screen is
// never one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvsum {

class StartFacts {
 public:
  virtual ~StartFacts() = default;
  virtual bool operatingSystemSupported() = 0;
  virtual bool startMemoryAvailable() = 0;
  // Unpredictable and new in every run: it keys the hash of area names.
  virtual std::uint64_t randomSeed() = 0;
  // 0 when all of it was written, else the failure (as failures.h has them).
  virtual std::int64_t writeStandardOutput(std::string_view text) = 0;
  virtual void writeStandardError(std::string_view text) = 0;
  // Whether the standard error is the controlling terminal, the one the
  // screen is shown on.
  virtual bool standardErrorIsTerminal() = 0;
};

}  // namespace qvsum
