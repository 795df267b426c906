// Writes the system refuses with a signal by default: to a pipe whose reader
// has gone (SIGPIPE) and past the file-size limit (SIGXFSZ). The run ends
// as at any other write failure, with its error number as the exit status,
// instead of being killed by the signal.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/binary_run.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::BinaryResult;
using testing::StartedBinary;
using testing::TempDir;
using testing::writeFile;

constexpr std::chrono::seconds kRunTimeout{60};

// A log whose toss list is well beyond what a pipe holds and a file of the
// limit below takes.
std::string bigTossLog() {
  std::string log;
  for (int line = 0; line < 50'000; ++line) log += "Processing Message in AREA" + std::to_string(line % 97) + "\r\n";
  return log;
}

void expectEndedWithError(const BinaryResult& result, int errorNumber) {
  EXPECT_TRUE(result.exited) << "killed by signal " << result.signalNumber;
  EXPECT_EQ(result.exitStatus, errorNumber);
  EXPECT_NE(result.standardError.find("Error " + std::to_string(errorNumber) + " at"), std::string::npos)
      << result.standardError;
}

TEST(RefusedWriteTest, ListFileWhoseReaderLeavesEndsWithAWriteFault) {
  TempDir folder;
  writeFile(folder.file("BIG.LOG"), bigTossLog());
  ASSERT_EQ(mkfifo(folder.file("qv.log").c_str(), 0600), 0);
  // Open before the run starts, so that its open for writing does not wait.
  int reader = open(folder.file("qv.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  StartedBinary program(folder.path(), {"big.log"});
  // The reader leaves after the first byte: the pipe is full by then, and
  // the rest of the list cannot go.
  struct pollfd written = {reader, POLLIN, 0};
  bool readable = poll(&written, 1, static_cast<int>(std::chrono::milliseconds(kRunTimeout).count())) == 1;
  char first = 0;
  EXPECT_TRUE(readable && read(reader, &first, 1) == 1) << "nothing written to the list file";
  close(reader);

  std::optional<BinaryResult> result = program.waitFor(kRunTimeout);
  ASSERT_TRUE(result.has_value()) << "the run does not end";
  expectEndedWithError(*result, 72);
}

TEST(RefusedWriteTest, ListFilePastTheFileSizeLimitEndsWithDiskFull) {
  TempDir folder;
  writeFile(folder.file("BIG.LOG"), bigTossLog());
  // Blocks of 512 bytes, as sh counts them.
  StartedBinary program(folder.path(), {"big.log"}, std::nullopt,
                        {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"", testing::binaryPath()});
  std::optional<BinaryResult> result = program.waitFor(kRunTimeout);
  ASSERT_TRUE(result.has_value()) << "the run does not end";
  expectEndedWithError(*result, 61);
}

}  // namespace
}  // namespace qvsum
