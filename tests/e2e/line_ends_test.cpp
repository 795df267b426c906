// Logs with Unix line ends: read with a line feed ending lines too, giving
// the report the same log with CR LF gives, while the program's own files
// keep CR LF; a log whose first line ends in CR keeps a lone LF as data.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/generated_log.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::BinaryResult;
using testing::TempDir;
using testing::readFile;
using testing::runBinary;
using testing::writeFile;

std::string withoutStamps(const std::string& report) {
  static const std::regex kStamp("report for [0-9-]{10} at [0-9:]{8}");
  return std::regex_replace(report, kStamp, "report for STAMP");
}

std::string lineFeedsOnly(std::string text) {
  std::string result;
  for (char byte : text) {
    if (byte != '\r') result += byte;
  }
  return result;
}

// The reports the logs give, each in a folder of its own; the runs (each
// with its pauses) go side by side.
std::vector<std::string> reportsOf(const std::vector<std::string>& logs) {
  std::vector<std::unique_ptr<TempDir>> folders;
  std::vector<std::unique_ptr<testing::StartedBinary>> runs;
  for (const std::string& log : logs) {
    folders.push_back(std::make_unique<TempDir>());
    writeFile(folders.back()->file("tosser.log"), log);
    runs.push_back(std::make_unique<testing::StartedBinary>(folders.back()->path(), std::vector<std::string>{"tosser.log"}));
  }
  std::vector<std::string> reports;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    BinaryResult result = runs[i]->wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    reports.push_back(withoutStamps(readFile(folders[i]->file("qvsum.rpt"))));
  }
  return reports;
}

TEST(LineEndsTest, UnixLineEndsGiveTheReportOfTheSameLogWithCrLf) {
  // Far longer than a line may be: read as one line, it would fail.
  std::string log = testing::generateLog(5, 4000, "U").text();
  ASSERT_GT(log.size(), 40'000u);
  // CR LF further on is still one line end, and a last line without one counts.
  std::string mixed = lineFeedsOnly(log.substr(0, 20'000));
  mixed = mixed.substr(0, mixed.rfind('\n') + 1) + log.substr(log.find("\r\n", 20'000) + 2) + "Scanning LAST.MSG";
  std::string crLfMixed = log.substr(0, 20'000);
  crLfMixed = crLfMixed.substr(0, crLfMixed.rfind("\r\n") + 2) + log.substr(log.find("\r\n", 20'000) + 2) +
              "Scanning LAST.MSG";
  std::vector<std::string> reports = reportsOf({log, lineFeedsOnly(log), mixed, crLfMixed});
  EXPECT_NE(reports[0].find("Message Areas Tossed"), std::string::npos);
  EXPECT_NE(reports[0].find("Message Areas Scanned"), std::string::npos);
  EXPECT_EQ(reports[1], reports[0]);
  EXPECT_EQ(reports[2], reports[3]);
}

TEST(LineEndsTest, ListFilesKeepCrLfAndALogEndedByCrKeepsLoneLineFeedsAsData) {
  TempDir folder;
  mkdir(folder.file("qvsum.rpt").c_str(), 0755);  // the report cannot be opened: the lists stay
  writeFile(folder.file("unix.log"), "Processing Message in ONE\nScanning TWO.MSG\n");
  BinaryResult unix = runBinary(folder.path(), {"unix.log"});
  EXPECT_EQ(unix.exitStatus, 75);
  EXPECT_EQ(readFile(folder.file("qv.log")), "ONE\r\n");
  EXPECT_EQ(readFile(folder.file("qv.tmp")), "ONE\r\n");

  writeFile(folder.file("dos.log"), "Processing Message in ONE\r\nProcessing Message in A\nB\r\n");
  BinaryResult dos = runBinary(folder.path(), {"dos.log"});
  EXPECT_EQ(dos.exitStatus, 75);
  EXPECT_EQ(readFile(folder.file("qv.log")), "ONE\r\nA\nB\r\n");
}

}  // namespace
}  // namespace qvsum
