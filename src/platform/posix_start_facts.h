// StartFacts on POSIX: uname, the random source, the standard descriptors.
#pragma once

#include "platform/end_requests.h"
#include "platform/start_facts.h"

namespace qvsum {

class PosixStartFacts final : public StartFacts {
 public:
  PosixStartFacts() = default;
  // A write to a standard stream that waits gives way to a request.
  explicit PosixStartFacts(const EndRequests& endRequests) : endRequests_(&endRequests) {}

  bool operatingSystemSupported() override;
  bool startMemoryAvailable() override;
  std::uint64_t randomSeed() override;
  std::int64_t writeStandardOutput(std::string_view text) override;
  void writeStandardError(std::string_view text) override;
  bool standardErrorIsTerminal() override;

 private:
  const EndRequests* endRequests_ = nullptr;
};

}  // namespace qvsum
