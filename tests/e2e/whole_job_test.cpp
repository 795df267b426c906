// The built program doing its whole job in a folder: the report it appends,
// the files it leaves, and its exit status when the job fails. Each complete
// run pauses about seven seconds, so there are few of them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "support/binary_run.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::BinaryResult;
using testing::TempDir;
using testing::fileExists;
using testing::readFile;
using testing::runBinary;
using testing::writeFile;

// The full-disk test checks only qv.tmp of these, because there it puts a link of its own under
// the name qv.log.
const char* const kIntermediateFiles[] = {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp"};

// The report with every header's date and time replaced by placeholders.
std::string withoutTimes(const std::string& report) {
  // The line end is part of the pattern, so a header closed by a bare LF keeps its real time and
  // fails the comparison.
  static const std::regex kStamp("report for [0-9]{2}-[0-9]{2}-[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  return std::regex_replace(report, kStamp, "report for MM-DD-YYYY at HH:MM:SS\r\n");
}

// "MM-DD-YYYY at HH:MM:SS" in local time, as a header shows it.
std::string stampAt(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // The text takes 22 characters and its terminating null, so 32 bytes hold it.
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%Y at %H:%M:%S", &local);
  return text;
}

// Each header's date and time lie between `before` and `after` (unless the
// run went past midnight, where the texts do not order).
void expectStampsBetween(const std::string& report, std::time_t before, std::time_t after) {
  // Group 1 leaves out the words around the stamp, so it has the same layout as stampAt's text and
  // can be compared with it directly.
  static const std::regex kStamp("report for ([0-9-]{10} at [0-9:]{8})\r\n");
  std::string earliest = stampAt(before - 1);  // the seconds are rounded
  std::string latest = stampAt(after + 1);
  // Text order is time order only within one day, since the month comes first: 12-31 of one year
  // sorts after 01-01 of the next. A run starting at exactly 00:00:00 is skipped too, as the
  // second taken off above falls on the day before.
  if (earliest.substr(0, 10) != latest.substr(0, 10)) return;
  int headers = 0;
  for (std::sregex_iterator stamp(report.begin(), report.end(), kStamp), end; stamp != end; ++stamp) {
    ++headers;
    EXPECT_LE(earliest, (*stamp)[1].str());
    EXPECT_LE((*stamp)[1].str(), latest);
  }
  // Without this a report in which no header matches would pass, the loop having compared nothing.
  EXPECT_GT(headers, 0);
}

const std::string kHeader = " ----- QVSUM v1.0 report for MM-DD-YYYY at HH:MM:SS\r\n\r\n";

// A failed ASSERT_TRUE leaves only this helper, so the calling test still goes on to its own
// checks.
void expectCleanExit(const BinaryResult& result) {
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signalNumber;
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");  // the screen is never the standard output
  EXPECT_EQ(result.standardError, "");
}

TEST(WholeJobTest, AppendsBothBlocksAndLeavesNoIntermediateFile) {
  TempDir folder;
  // SYSOP and LOCAL come first here but second in their blocks, so the report's order is not the
  // log's. Five scan lines name a .MSG file and the expected block counts three: ECHO1 for two of
  // its three lines, LOCAL for one of its two. A change in which lines count shows up here.
  writeFile(folder.file("tosser.log"),
            "12:00 begin\r\n"
            "  Processing Message in SYSOP\r\n"
            "Processing Message in GENERAL\r\n"
            "Processing Message in GENERAL\r\n"
            "Scanning Message Base\r\n"
            "Scanning LOCAL.MSG (2)\r\n"
            "Scanning ECHO1.MSG\r\n"
            "Scanning ECHO1.MSG\r\n"
            "Scanning LOCAL.MSG\r\n"
            "Scanning ECHO1.MSG");
  // Text already in the report must stay in front of the new blocks; it holds no header, so the
  // stamp check sees only this run's.
  writeFile(folder.file("qvsum.rpt"), "earlier\r\n");
  std::time_t before = std::time(nullptr);
  BinaryResult result = runBinary(folder.path(), {"tosser.log"});
  std::time_t after = std::time(nullptr);
  expectCleanExit(result);
  std::string report = readFile(folder.file("qvsum.rpt"));
  expectStampsBetween(report, before, after);
  EXPECT_EQ(withoutTimes(report),
            "earlier\r\n" + kHeader +
                "         Message Areas Tossed\r\n\r\n"
                "         GENERAL                               2\r\n"
                "         SYSOP                                 1\r\n"
                "                                            ----\r\n"
                "         Total Messages Tossed:                3\r\n\r\n" +
                kHeader +
                "         Message Areas Scanned\r\n\r\n"
                "         ECHO1                                 2\r\n"
                "         LOCAL                                 1\r\n"
                "                                            ----\r\n"
                "         Total Messages Scanned:               3\r\n\r\n");
  for (const char* name : kIntermediateFiles) EXPECT_FALSE(fileExists(folder.file(name))) << name;
  EXPECT_TRUE(fileExists(folder.file("tosser.log")));
}

TEST(WholeJobTest, CountsBeyond32767AreReportedWhole) {
  TempDir folder;
  std::string log;
  for (int i = 0; i < 40'000; ++i) {
    // Each round of eight gives four ALPHA, three BRAVO and one CHARLIE, so a name's lines are
    // spread over the whole log and have to be brought together to be counted.
    const char* area = i % 8 < 4 ? "ALPHA" : i % 8 < 7 ? "BRAVO" : "CHARLIE";  // 20,000 / 15,000 / 5,000
    log += "Processing Message in ";
    log += area;
    log += "\r\n";
  }
  writeFile(folder.file("QUORVEX.LOG"), log);
  // With no argument, the log is expected to be found under the name QUORVEX.LOG.
  BinaryResult result = runBinary(folder.path(), {});
  expectCleanExit(result);
  // The dashes mark four places: 5000 fits them, while five-digit counts get a leading % and run
  // on past them. A log without scan lines gives no scan block, not even its header.
  EXPECT_EQ(withoutTimes(readFile(folder.file("qvsum.rpt"))),
            kHeader +
                "         Message Areas Tossed\r\n\r\n"
                "         ALPHA                              %20000\r\n"
                "         BRAVO                              %15000\r\n"
                "         CHARLIE                            5000\r\n"
                "                                            ----\r\n"
                "         Total Messages Tossed:             %40000\r\n\r\n");
  for (const char* name : kIntermediateFiles) EXPECT_FALSE(fileExists(folder.file(name))) << name;
}

TEST(WholeJobTest, MissingLogEndsWith53BeforeAnyListFileExists) {
  TempDir folder;
  BinaryResult result = runBinary(folder.path(), {"nosuch.log"});
  ASSERT_TRUE(result.exited);
  // The exit status is the error number itself, 53 being file not found.
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_EQ(result.standardOutput, "");
  for (const char* name : kIntermediateFiles) EXPECT_FALSE(fileExists(folder.file(name))) << name;
  EXPECT_FALSE(fileExists(folder.file("qvsum.rpt")));
}

TEST(WholeJobTest, FullDiskUnderTheTossListEndsWith61) {
  TempDir folder;
  writeFile(folder.file("QUORVEX.LOG"), "Processing Message in GENERAL\r\nScanning ECHO1.MSG\r\n");
  // Opening /dev/full succeeds and writing to it fails with ENOSPC, so the error comes from the
  // list's writes, not its opening. Without the link the run would meet no full disk, hence the
  // ASSERT.
  ASSERT_EQ(symlink("/dev/full", folder.file("qv.log").c_str()), 0);
  BinaryResult result = runBinary(folder.path(), {});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 61);
  EXPECT_FALSE(fileExists(folder.file("qvsum.rpt")));
  EXPECT_FALSE(fileExists(folder.file("qv.tmp")));
}

}  // namespace
}  // namespace qvsum
