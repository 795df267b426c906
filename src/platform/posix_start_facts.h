// StartFacts on POSIX: uname, the standard descriptors.
#pragma once

#include <cstddef>

#include "platform/start_facts.h"

namespace qvsum {

class PosixStartFacts final : public StartFacts {
 public:
  // The working set of a run: read and write buffers, the screen model.
  static constexpr std::size_t kStartWorkingSet = 1 << 20;

  bool operatingSystemSupported() override;
  bool startMemoryAvailable() override;
  bool writeStandardOutput(std::string_view text) override;
  void writeStandardError(std::string_view text) override;
  bool standardErrorIsTerminal() override;
};

}  // namespace qvsum
