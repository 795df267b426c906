// The pass over the log: the two list files, the counts, the progress calls,
// the order of opening, and no allocation per line.
#include "logpass/log_pass.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "platform/parallel_map.h"
#include "support/native_os.h"
#include "platform/port.h"
#include "run/run.h"
#include "support/allocation_counter.h"
#include "support/fake_platform.h"
#include "support/screen_rows.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/format.h"

namespace qvsum {
namespace {

using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

class RecordedProgress final : public LineProgress {
 public:
  void lineRead(std::uint64_t lineCount) override { counts.push_back(lineCount); }
  std::vector<std::uint64_t> counts;
};

// Keeps no history, so that it allocates nothing itself.
class CountingProgress final : public LineProgress {
 public:
  void lineRead(std::uint64_t lineCount) override { last = lineCount; }
  std::uint64_t last = 0;
};

class LogPassTest : public ::testing::Test {
 protected:
  WorkingFolder folder;
  testing::NativeOs os;
  FileTable files{os};
  SerialMap map;
};

TEST_F(LogPassTest, WritesEachEntryAsOneCrLfLineAndCountsThem) {
  writeFile("tosser.log",
            "  Processing Message in GENERAL\r\n"
            "\r\n"
            "Scanning ECHO1.MSG (3 new)\r\n"
            "Processing Message in Scanning NETMAIL.MSG\r\n"  // both lists
            "Scanning Message Base\r\n"
            "Processing Message in \r\n"                        // empty toss entry
            "Processing Message in A\nB\r\n"                    // a lone LF is data
            "Scanning LAST.MSG");                               // no terminator at the end
  RecordedProgress progress;
  LogCounts counts = LogPass::run(files, "tosser.log", progress, map);
  EXPECT_EQ(counts.tossCount, 4u);
  EXPECT_EQ(counts.scanCount, 3u);
  EXPECT_EQ(readFile("qv.log"), "GENERAL\r\nScanning NETMAIL.MSG\r\n\r\nA\nB\r\n");
  EXPECT_EQ(readFile("qvs.log"), "ECHO1.MSG (3 new)\r\nNETMAIL.MSG\r\nLAST.MSG\r\n");
  ASSERT_FALSE(progress.counts.empty());
  EXPECT_TRUE(std::is_sorted(progress.counts.begin(), progress.counts.end()));
  EXPECT_EQ(progress.counts.back(), 8u);
  EXPECT_EQ(files.openCount(), 0u);
}

TEST_F(LogPassTest, StopsAtCtrlZ) {
  writeFile("tosser.log", "Processing Message in ONE\r\n\x1AProcessing Message in TWO\r\n");
  RecordedProgress progress;
  LogCounts counts = LogPass::run(files, "tosser.log", progress, map);
  EXPECT_EQ(counts.tossCount, 1u);
  EXPECT_EQ(readFile("qv.log"), "ONE\r\n");
  EXPECT_EQ(progress.counts, (std::vector<std::uint64_t>{1}));
}

TEST_F(LogPassTest, EmptyLogEmptiesBothListsAndNeverCallsProgress) {
  writeFile("tosser.log", "");
  writeFile("qv.log", "left from an earlier run\r\n");
  writeFile("qvs.log", "also left\r\n");
  RecordedProgress progress;
  LogCounts counts = LogPass::run(files, "tosser.log", progress, map);
  EXPECT_EQ(counts.tossCount, 0u);
  EXPECT_EQ(counts.scanCount, 0u);
  EXPECT_TRUE(progress.counts.empty());
  ASSERT_TRUE(fileExists("qv.log"));
  ASSERT_TRUE(fileExists("qvs.log"));
  EXPECT_EQ(readFile("qv.log"), "");
  EXPECT_EQ(readFile("qvs.log"), "");
}

TEST_F(LogPassTest, MissingLogTouchesNeitherList) {
  writeFile("qv.log", "kept\r\n");
  RecordedProgress progress;
  try {
    LogPass::run(files, "missing.log", progress, map);
    FAIL() << "the pass went on without a log";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.errorNumber, error::kFileNotFound);
    EXPECT_EQ(failure.location, Location::LogOpen);
  }
  EXPECT_EQ(readFile("qv.log"), "kept\r\n");
  EXPECT_FALSE(fileExists("qvs.log"));
}

// A log that is one of the run's own intermediate files, by its name in
// any letter case or through a link, is refused before any list is
// written: the pass would empty it under itself, or the phases delete it.
TEST_F(LogPassTest, LogThatIsAnIntermediateFileIsRefusedAndKept) {
  const std::string log = "Processing Message in GENERAL\r\nScanning ECHO1.MSG\r\n";
  struct Setup {
    const char* file;     // where the log's bytes are
    const char* logName;  // the name the pass is given
    const char* link;     // made a symbolic link to `file` when not null
  };
  const Setup setups[] = {{"qv.log", "QV.LOG", nullptr},  {"qvs.log", "qvs.log", nullptr},
                          {"qv.tmp", "QV.TMP", nullptr},  {"qvs.tmp", "./qvs.tmp", nullptr},
                          {"qv.log", "LINK.LOG", "link.log"}, {"tosser.log", "TOSSER.LOG", "qvs.log"}};
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.logName);
    WorkingFolder own;
    writeFile(setup.file, log);
    if (setup.link) {
#ifdef _WIN32
      continue;  // symbolic links are POSIX's here: Windows grants them to few
#else
      ASSERT_EQ(symlink(setup.file, setup.link), 0);
#endif
    }
    RecordedProgress progress;
    try {
      LogPass::run(files, setup.logName, progress, map);
      ADD_FAILURE() << "the pass read its own intermediate file";
    } catch (const FatalError& failure) {
      EXPECT_EQ(failure.errorNumber, error::kFileAlreadyOpen);
      EXPECT_EQ(failure.location, Location::LogOpen);
      EXPECT_EQ(failure.file.text(), setup.logName);
    }
    files.closeAllQuietly();
    EXPECT_EQ(readFile(setup.file), log);
    EXPECT_TRUE(progress.counts.empty());
  }
}

// A log of many lines costs the pass no more allocations than a short one:
// the line, the entries and the progress call are all views and counters,
// and the batches the log is read in keep their room from read to read.
TEST_F(LogPassTest, AllocatesNothingPerLine) {
  TextFileOptions smallReads;
  smallReads.logReadSize = 16 * 1024;
  FileTable files(os, smallReads);
  std::unique_ptr<ParallelMap> threaded = makeThreadedMap(4);
  ParallelMap& map = *threaded;
  auto allocationsFor = [&files, &map](int lines) {
    std::string log;
    for (int i = 0; i < lines; ++i) {
      log += "  Processing Message in AREA" + std::to_string(i % 97) + "\r\n";
      log += "Scanning ECHO" + std::to_string(i % 13) + ".MSG and more\r\n";
      log += "12:00:00 nothing of interest on this line\r\n";
    }
    writeFile("tosser.log", log);
    CountingProgress progress;
    std::uint64_t before = testing::allocationCount();
    LogCounts counts = LogPass::run(files, "tosser.log", progress, map);
    std::uint64_t used = testing::allocationCount() - before;
    EXPECT_EQ(counts.tossCount, static_cast<std::uint64_t>(lines));
    EXPECT_EQ(counts.scanCount, static_cast<std::uint64_t>(lines));
    EXPECT_EQ(progress.last, 3u * static_cast<std::uint64_t>(lines));
    return used;
  };
  allocationsFor(1);  // the list files then exist: their names need no search
  std::uint64_t few = allocationsFor(3'000);     // a few reads, each shared out
  std::uint64_t many = allocationsFor(30'000);  // many read and write buffers' worth
  EXPECT_EQ(many, few);
}

// The same in a whole run, where the progress display shows every count:
// lines that give no entry drop both kinds, so what is left of the run
// costs the same for any log.
TEST(LogPassInARunTest, ProgressDisplayAllocatesNothingPerLine) {
  WorkingFolder folder;
  auto allocationsFor = [](int lines) {
    std::string log;
    for (int i = 0; i < lines; ++i) log += "12:00:00 a line that is neither toss nor scan\r\n";
    writeFile("QUORVEX.LOG", log);
    testing::TestPlatform test;
    qvsum::Run run(test.platform);
    std::uint64_t before = testing::allocationCount();
    RunOutcome outcome = run.execute("");
    std::uint64_t used = testing::allocationCount() - before;
    EXPECT_EQ(outcome.end, RunEnd::Completed);
    EXPECT_EQ(testing::trimmedRow(*run.console(), 4), "Reading Quorvex Log: " + std::string(formatCount(lines).text()));
    return used;
  };
  allocationsFor(1);
  // The wider field from the start, and reads shared out as far as they go.
  std::uint64_t few = allocationsFor(60'000);
  std::uint64_t many = allocationsFor(99'999);
  EXPECT_EQ(many, few);
}

}  // namespace
}  // namespace qvsum
