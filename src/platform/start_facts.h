// What the program checks before it starts, and where it says why it will
// not: the standard output, never the screen.
#pragma once

#include <cstddef>
#include <string_view>

namespace qvsum {

class StartFacts {
 public:
  virtual ~StartFacts() = default;
  virtual bool operatingSystemSupported() = 0;
  virtual bool startMemoryAvailable() = 0;
  virtual void writeStandardOutput(std::string_view text) = 0;
};

class PosixStartFacts final : public StartFacts {
 public:
  // The working set of a run: read and write buffers, the screen model.
  static constexpr std::size_t kStartWorkingSet = 1 << 20;

  bool operatingSystemSupported() override;
  bool startMemoryAvailable() override;
  void writeStandardOutput(std::string_view text) override;
};

}  // namespace qvsum
