// StartFacts on Windows: the system's random generator, the standard handles.
#pragma once

#include "platform/start_facts.h"

namespace qvsum {

class Win32StartFacts final : public StartFacts {
 public:
  bool operatingSystemSupported() override;
  bool startMemoryAvailable() override;
  std::uint64_t randomSeed() override;
  std::int64_t writeStandardOutput(std::string_view text) override;
  void writeStandardError(std::string_view text) override;
  bool standardErrorIsTerminal() override;
};

}  // namespace qvsum
