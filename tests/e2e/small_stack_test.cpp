// The built program under a small stack (ulimit -s 64): whatever names a log
// holds, the whole job needs no more of it than any other job, and makes the
// same report as without the limit. Each run pauses for some seconds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::BinaryResult;
using testing::readFile;
using testing::StartedBinary;
using testing::TempDir;
using testing::writeFile;

// The report without its header lines, whose date and time differ from run
// to run.
std::string withoutHeaders(const std::string& report) {
  static const std::string kHeaderStart = " ----- QVSUM v1.0 report for ";
  std::string kept;
  for (std::size_t at = 0; at < report.size();) {
    std::size_t end = report.find('\n', at);
    end = end == std::string::npos ? report.size() : end + 1;
    if (report.compare(at, kHeaderStart.size(), kHeaderStart) != 0) kept.append(report, at, end - at);
    at = end;
  }
  return kept;
}

// Long names alike in more bytes than the sort looks at one by one, most
// of them distinct, as toss and as scan entries: the sort goes deepest on
// these.
std::string lookAlikeLog() {
  const std::string alike(70, 'L');
  std::string log;
  constexpr int kNames = 100'000;
  for (int i = 0; i < kNames; ++i) {
    std::string number = std::to_string((i * 7919) % kNames);
    log += "Processing Message in " + alike + number + "\r\n";
    log += "Scanning " + alike + number + ".MSG\r\n";
  }
  return log;
}

// The report of a run in a new folder, with the stack limited or not.
std::string reportOf(const std::string& log, bool smallStack) {
  TempDir folder;
  writeFile(folder.file("tosser.log"), log);
  std::vector<std::string> program;
  if (smallStack) program = {"/bin/bash", "-c", "ulimit -s 64 && exec \"$0\" \"$@\"", testing::binaryPath()};
  BinaryResult result = StartedBinary(folder.path(), {"tosser.log"}, std::nullopt, program).wait();
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signalNumber;
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return withoutHeaders(readFile(folder.file("qvsum.rpt")));
}

struct StackCase {
  const char* name;
  std::string log;
};

void PrintTo(const StackCase& stackCase, std::ostream* out) { *out << stackCase.name; }

class SmallStackTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(SmallStackTest, TheJobUnderA64KiBStackGivesTheSameReport) {
  std::string unlimited = reportOf(GetParam().log, false);
  ASSERT_FALSE(unlimited.empty());
  EXPECT_EQ(reportOf(GetParam().log, true), unlimited);
}

INSTANTIATE_TEST_SUITE_P(Logs, SmallStackTest,
                         ::testing::Values(StackCase{"Example", readFile(std::string(testing::sourceDir()) +
                                                                         "/examples/quorvex.log")},
                                           StackCase{"LongLookAlikeNames", lookAlikeLog()}),
                         [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qvsum
