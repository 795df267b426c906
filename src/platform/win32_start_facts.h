// StartFacts on Windows: the system's random generator, the standard handles.
#pragma once

#include "platform/end_requests.h"
#include "platform/start_facts.h"

namespace qvsum {

class Win32StartFacts final : public StartFacts {
 public:
  Win32StartFacts() = default;
  // Writes there are not woken to look at a request: nothing to heed yet.
  explicit Win32StartFacts(const EndRequests& /*endRequests*/) {}

  bool operatingSystemSupported() override;
  bool startMemoryAvailable() override;
  std::uint64_t randomSeed() override;
  std::int64_t writeStandardOutput(std::string_view text) override;
  void writeStandardError(std::string_view text) override;
  bool standardErrorIsTerminal() override;
};

}  // namespace qvsum
