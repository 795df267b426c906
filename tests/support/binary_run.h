// Runs the built qvsum in a folder, without a controlling terminal (so
// headless), and reports how it ended.
#pragma once

#include <string>
#include <vector>

namespace qvsum::testing {

struct BinaryResult {
  bool exited = false;
  int exitStatus = -1;    // when exited
  int signalNumber = 0;   // when ended by a signal
  std::string standardOutput;
  std::string standardError;
};

// `arguments` follow the program's name.
BinaryResult runBinary(const std::string& folder, const std::vector<std::string>& arguments);

// The path of the built program and of the source tree.
inline const char* binaryPath() { return QVSUM_BINARY; }
inline const char* sourceDir() { return QVSUM_SOURCE_DIR; }

}  // namespace qvsum::testing
