// Runs the built qvsum in a folder, without a controlling terminal (so
// headless), and reports how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvsum::testing {

class TempDir;

struct BinaryResult {
  bool exited = false;
  int exitStatus = -1;    // when exited
  int signalNumber = 0;   // when ended by a signal
  std::string standardOutput;
  std::string standardError;
};

// The program started and running, for a test that acts on it meanwhile
// (signals it, watches its files). Several may run at once.
class StartedBinary {
 public:
  // `arguments` follow the program's name. The standard input is empty, or
  // a pipe that holds `standardInput` (at most 64 KiB, what a pipe takes
  // before the program reads) and is then closed. `program` is the command
  // that starts it (its first word a path), the built program when empty:
  // another build of it, say, through an emulator.
  StartedBinary(const std::string& folder, const std::vector<std::string>& arguments,
                const std::optional<std::string>& standardInput = std::nullopt,
                const std::vector<std::string>& program = {});
  // Kills and reaps a process that was not waited for.
  ~StartedBinary();
  StartedBinary(const StartedBinary&) = delete;
  StartedBinary& operator=(const StartedBinary&) = delete;

  pid_t pid() const { return pid_; }
  void sendSignal(int signalNumber);
  // Waits for the end; once only.
  BinaryResult wait();
  // The same, giving up after `timeout` (the program then goes on).
  std::optional<BinaryResult> waitFor(std::chrono::milliseconds timeout);

 private:
  BinaryResult finished(int status);

  std::unique_ptr<TempDir> capture_;
  pid_t pid_ = -1;
};

// Waits until process `pid` sleeps in the system (a call that waits) and
// has slept for a moment; false when that did not happen within `timeout`.
bool waitUntilBlocked(pid_t pid, std::chrono::milliseconds timeout);

// `arguments` follow the program's name.
BinaryResult runBinary(const std::string& folder, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& standardInput = std::nullopt);

// The path of the built program and of the source tree.
inline const char* binaryPath() { return QVSUM_BINARY; }
inline const char* sourceDir() { return QVSUM_SOURCE_DIR; }

}  // namespace qvsum::testing
