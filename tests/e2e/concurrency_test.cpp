// Runs of the built program started at once in one folder, each on its own
// log. They share the list, sorted and report files by name, so each must
// wait for the folder until the run before it has ended: every run then
// appends its own correct blocks, one run's blocks together, and no
// intermediate file is left.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/folder_files.h"
#include "support/generated_log.h"
#include "support/report_blocks.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using namespace std::chrono_literals;
using testing::BinaryResult;
using testing::GeneratedLog;
using testing::LogKinds;
using testing::ReportBlock;
using testing::StartedBinary;
using testing::TempDir;

// Takes the blocks of each log off the front of `blocks`, in whatever order
// the runs got the folder; each log's blocks must stand together, once.
void expectEachLogsBlocksOnce(std::vector<ReportBlock> blocks, const std::vector<GeneratedLog>& logs) {
  std::vector<bool> seen(logs.size(), false);
  std::size_t at = 0;
  while (at < blocks.size()) {
    bool matched = false;
    for (std::size_t i = 0; i < logs.size() && !matched; ++i) {
      std::vector<ReportBlock> expected = logs[i].expectedBlocks();
      if (seen[i] || expected.empty() || at + expected.size() > blocks.size()) continue;
      if (std::equal(expected.begin(), expected.end(), blocks.begin() + at)) {
        seen[i] = matched = true;
        at += expected.size();
      }
    }
    ASSERT_TRUE(matched) << "block " << at << " belongs to no run: " << blocks[at];
  }
  for (std::size_t i = 0; i < logs.size(); ++i) {
    EXPECT_TRUE(seen[i] || logs[i].expectedBlocks().empty()) << "the blocks of log " << i << " are missing";
  }
}

// The run ended normally, and the folder holds its two logs and a report
// of this log's blocks alone.
void expectCompletedWithBlocksOf(const BinaryResult& ran, const std::string& folder, const GeneratedLog& log) {
  EXPECT_TRUE(ran.exited);
  EXPECT_EQ(ran.exitStatus, 0);
  std::map<std::string, std::string> files = testing::folderFiles(folder);
  testing::ParsedReport report = testing::parseReport(files["qvsum.rpt"]);
  EXPECT_EQ(report.problem, "");
  EXPECT_EQ(report.blocks, log.expectedBlocks());
  EXPECT_EQ(files.size(), 3u) << "only the two logs and the report may remain";
}

TEST(ConcurrentRuns, RunsStartedAtOnceInOneFolderEachAppendTheirOwnBlocks) {
  TempDir folder;
  std::vector<GeneratedLog> logs = {
      testing::generateLog(21, 4'000, "A"),
      testing::generateLog(22, 4'000, "B", LogKinds::TossOnly),
      testing::generateLog(23, 4'000, "C", LogKinds::ScanOnly),
      testing::generateLog(24, 100, "D", LogKinds::Neither),  // deletes both empty lists
  };
  std::vector<std::unique_ptr<StartedBinary>> runs;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    testing::writeFile(folder.file("log" + std::to_string(i)), logs[i].text());
  }
  for (std::size_t i = 0; i < logs.size(); ++i) {
    runs.push_back(std::make_unique<StartedBinary>(folder.path(), std::vector<std::string>{"log" + std::to_string(i)}));
  }
  for (auto& run : runs) {
    BinaryResult result = run->wait();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
  }

  std::map<std::string, std::string> files = testing::folderFiles(folder.path());
  testing::ParsedReport report = testing::parseReport(files["qvsum.rpt"]);
  EXPECT_EQ(report.problem, "");
  EXPECT_EQ(report.blocks.size(), 4u);
  expectEachLogsBlocksOnce(report.blocks, logs);
  for (const char* name : {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp"}) EXPECT_FALSE(files.contains(name)) << name;
  EXPECT_EQ(files.size(), logs.size() + 1) << "a file was added to the folder";
}

// A run waiting for the folder still acts on an end request: it ends by the
// signal without touching anything, and the run that holds the folder goes
// on undisturbed.
TEST(ConcurrentRuns, WaitingRunEndsBySignalWithoutDisturbingTheRunningOne) {
  TempDir folder;
  GeneratedLog first = testing::generateLog(31, 2'000, "F");
  GeneratedLog second = testing::generateLog(32, 2'000, "S");
  testing::writeFile(folder.file("first.log"), first.text());
  testing::writeFile(folder.file("second.log"), second.text());

  StartedBinary running(folder.path(), {"first.log"});
  // The first run holds the folder once its log pass has written its lists.
  ASSERT_TRUE(testing::waitForSize(folder.file("qvs.log"), first.scanListFile().size(), 20s));
  StartedBinary waiting(folder.path(), {"second.log"});
  std::this_thread::sleep_for(300ms);
  waiting.sendSignal(SIGTERM);
  BinaryResult waited = waiting.wait();
  EXPECT_FALSE(waited.exited);
  EXPECT_EQ(waited.signalNumber, SIGTERM);
  // Ended while the first run is still in its pauses: its lists are whole.
  EXPECT_EQ(testing::readFile(folder.file("qv.log")), first.tossListFile());

  expectCompletedWithBlocksOf(running.wait(), folder.path(), first);
}

// A run that ends by a signal leaves its list and sorted files; the run
// waiting for the folder rewrites them and reports its own log alone.
TEST(ConcurrentRuns, RunAfterAnInterruptedOneReportsOnlyItsOwnLog) {
  TempDir folder;
  GeneratedLog interrupted = testing::generateLog(41, 2'000, "X");
  GeneratedLog next = testing::generateLog(42, 2'000, "Y", LogKinds::TossOnly);
  testing::writeFile(folder.file("x.log"), interrupted.text());
  testing::writeFile(folder.file("y.log"), next.text());

  StartedBinary first(folder.path(), {"x.log"});
  ASSERT_TRUE(testing::waitForSize(folder.file("qvs.log"), interrupted.scanListFile().size(), 20s));
  StartedBinary second(folder.path(), {"y.log"});
  std::this_thread::sleep_for(1440ms);  // the middle of the first run's second pause
  first.sendSignal(SIGINT);
  BinaryResult ended = first.wait();
  EXPECT_EQ(ended.signalNumber, SIGINT);

  expectCompletedWithBlocksOf(second.wait(), folder.path(), next);
}

// A run blocked on a log that is a FIFO no one writes holds the folder; a
// signal ends it all the same, and the run waiting for the folder then has
// it and does its whole job.
TEST(ConcurrentRuns, RunBlockedOnAFifoEndsBySignalAndFreesTheFolder) {
  TempDir folder;
  ASSERT_EQ(mkfifo(folder.file("fifo.log").c_str(), 0600), 0);
  GeneratedLog next = testing::generateLog(51, 2'000, "Z");
  testing::writeFile(folder.file("z.log"), next.text());

  StartedBinary blocked(folder.path(), {"fifo.log"});
  ASSERT_TRUE(testing::waitUntilBlocked(blocked.pid(), 20s));
  StartedBinary waiting(folder.path(), {"z.log"});
  ASSERT_TRUE(testing::waitUntilBlocked(waiting.pid(), 20s));
  EXPECT_FALSE(testing::fileExists(folder.file("qv.log"))) << "the second run did not wait for the folder";

  blocked.sendSignal(SIGTERM);
  std::optional<BinaryResult> ended = blocked.waitFor(20s);
  ASSERT_TRUE(ended) << "the blocked run did not end";
  EXPECT_EQ(ended->signalNumber, SIGTERM);
  std::optional<BinaryResult> completed = waiting.waitFor(60s);
  ASSERT_TRUE(completed) << "the waiting run never had the folder";
  EXPECT_TRUE(completed->exited);
  EXPECT_EQ(completed->exitStatus, 0);
  std::map<std::string, std::string> files = testing::folderFiles(folder.path());  // the FIFO is no file
  testing::ParsedReport report = testing::parseReport(files["qvsum.rpt"]);
  EXPECT_EQ(report.problem, "");
  EXPECT_EQ(report.blocks, next.expectedBlocks());
  EXPECT_EQ(files.size(), 2u) << "only the log and the report may remain";
}

}  // namespace
}  // namespace qvsum
