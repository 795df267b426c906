#include <windows.h>
#include <bcrypt.h>

#include <cstdint>

#include "platform/port.h"
#include "platform/start_memory.h"

namespace qvsum {
namespace {

// StartFacts on Windows: the system's random generator, the standard handles.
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

std::int64_t writeAll(DWORD which, std::string_view text) {
  HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
    return text.empty() ? 0 : -static_cast<std::int64_t>(ERROR_INVALID_HANDLE);
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return -static_cast<std::int64_t>(GetLastError());
    }
    if (written == 0) return diskFullFailure();
    text.remove_prefix(written);
  }
  return 0;
}

}  // namespace

// A handle is no small number that the next file opened would be given.
bool openClosedStandardStreams() { return true; }

// Every Windows that runs a 64-bit console program is new enough.
bool Win32StartFacts::operatingSystemSupported() { return true; }

bool Win32StartFacts::startMemoryAvailable() { return startWorkingSetAvailable(); }

// The system's preferred generator; should it refuse, the moment and the
// process still differ from run to run.
std::uint64_t Win32StartFacts::randomSeed() {
  std::uint64_t seed = 0;
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) {
    return seed;
  }
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  seed = static_cast<std::uint64_t>(counter.QuadPart);
  for (std::uint64_t part : {static_cast<std::uint64_t>(GetCurrentProcessId()),
                             static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&counter))}) {
    seed = (seed ^ part) * 0x9E3779B97F4A7C15ull;
  }
  return seed;
}

std::int64_t Win32StartFacts::writeStandardOutput(std::string_view text) { return writeAll(STD_OUTPUT_HANDLE, text); }

// Nowhere to say it when this fails: the exit status still tells.
void Win32StartFacts::writeStandardError(std::string_view text) { writeAll(STD_ERROR_HANDLE, text); }

// A console handle answers GetConsoleMode; a file or pipe does not.
bool Win32StartFacts::standardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::unique_ptr<StartFacts> makeSystemStartFacts() { return std::make_unique<Win32StartFacts>(); }
std::unique_ptr<StartFacts> makeSystemStartFacts(const EndRequests& endRequests) {
  return std::make_unique<Win32StartFacts>(endRequests);
}

}  // namespace qvsum
