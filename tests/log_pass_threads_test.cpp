// The log pass reads its log in batches and looks at them on several
// threads: whatever the read size and the number of threads, the list files
// and the counts must be those of the plain line-by-line pass below, and a
// failure must leave lists that the plain pass leaves at that point.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/line_rules.h"
#include "logpass/line_classifier.h"
#include "logpass/log_pass.h"
#include "support/native_os.h"
#include "platform/port.h"
#include "support/faulty_os.h"
#include "support/forwarding_os.h"
#include "support/generated_log.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/file_table.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::systemCodeFor;
using testing::readFile;
using testing::writeFile;

// What the plain pass makes of a log held in memory, cut into lines by the
// fuzz targets' line rules, with the bytes each line takes up to its end.
struct Expected {
  std::vector<std::string> toss;
  std::vector<std::string> scan;
  // Per line: the offset just after its terminator, and the entries of
  // each kind up to and with it.
  std::vector<std::size_t> lineEnds;
  std::vector<std::size_t> tossThrough;
  std::vector<std::size_t> scanThrough;
  std::uint64_t lines = 0;
  bool longLine = false;
};

Expected passLineByLine(const std::string& log) {
  Expected expected;
  fuzz::ExpectedLines cut = fuzz::expectedLines(log, /*asFirstLineEnd=*/true, /*lastLineCounts=*/true);
  expected.longLine = cut.tooLong;
  expected.lineEnds = cut.lineEnds;
  for (std::string_view line : cut.lines) {
    ++expected.lines;
    LineEntries entries = classifyLine(withoutLeadingBlanks(line));
    if (entries.hasToss) expected.toss.emplace_back(entries.tossEntry);
    if (entries.hasScan) expected.scan.emplace_back(entries.scanEntry);
    expected.tossThrough.push_back(expected.toss.size());
    expected.scanThrough.push_back(expected.scan.size());
  }
  return expected;
}

std::string listOf(const std::vector<std::string>& entries, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count && i < entries.size(); ++i) list += entries[i] + "\r\n";
  return list;
}

class ShownCount final : public LineProgress {
 public:
  void lineRead(std::uint64_t lineCount) override {
    EXPECT_GT(lineCount, shown);
    shown = lineCount;
  }
  std::uint64_t shown = 0;
};

// Counts the bytes the log's reads gave.
class ReadCounting final : public testing::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    return counted(next_.read(fd, buffer, size));
  }
  std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) override {
    return counted(next_.readAt(fd, offset, buffer, size));
  }
  std::atomic<std::size_t> bytesRead = 0;

 private:
  std::int64_t counted(std::int64_t result) {
    if (result > 0) bytesRead += static_cast<std::size_t>(result);
    return result;
  }
};

// Files that look like pipes: read one read after another, never at an
// offset.
class PipesOnly final : public testing::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  int fileStatus(int fd, FileStatus& status) override {
    int result = next_.fileStatus(fd, status);
    status.isRegularFile = false;
    return result;
  }
};

std::vector<std::pair<std::string, std::string>> awkwardLogs() {
  std::string toss = "Processing Message in ";
  std::string scan = "Scanning ";
  std::string lines = "  " + toss + "GENERAL\r\n\r\n" + scan + "ECHO1.MSG (3 new)\r\n" + toss + scan + "NETMAIL.MSG\r" +
                      toss + toss + "TWICE\r\n" + "Now " + scan + "X.MSG\nsame line\r\n" + scan + "Message Base\r\n" +
                      std::string(kMaxLineLength - toss.size(), 'L') + "\r\n" + toss + std::string(kMaxLineLength - toss.size(), 'T') + "\r\n";
  // Entries are copied a few words at a time: those about as long as the
  // words, of both kinds, between lines that give none.
  for (std::size_t size = 44; size < 52; ++size) {
    lines += toss + std::string(size, 'E') + "\r\n" + std::string(size, 'p') + "\r\n" + scan + std::string(size, 'F') + "\r\n";
  }
  std::string generated = testing::generateLog(7, 3000, "G").text();
  std::string unix = "Processing Message in ONE\nScanning TWO.MSG\r\nScanning THREE.MSG\nlast";
  return {
      {"awkward lines", lines + "Scanning LAST.MSG"},
      {"generated", generated},
      {"Unix line ends", unix},
      {"0x1A inside", generated.substr(0, 5000) + "\x1A" + generated},
      {"a line too long", generated.substr(0, 20000) + "\r\n" + std::string(kMaxLineLength + 1, 'X') + "\r\n" + generated},
      {"empty", ""},
  };
}

struct Setting {
  std::size_t readSize;
  std::size_t threads;
};

class LogPassThreadsTest : public ::testing::TestWithParam<Setting> {
 protected:
  // The pass over `log` with `os` under the test's setting; the error it
  // ended with (0: none).
  int pass(const std::string& log, Os& os, LogCounts& counts, ShownCount& progress) {
    writeFile("tosser.log", log);
    TextFileOptions options;
    options.logReadSize = GetParam().readSize;
    options.writeBuffer = 100;
    FileTable files(os, options);
    std::unique_ptr<ParallelMap> threaded = makeThreadedMap(GetParam().threads);
    ParallelMap& map = *threaded;
    try {
      counts = LogPass::run(files, "tosser.log", progress, map);
    } catch (const FatalError& failure) {
      files.closeAllQuietly();
      return failure.errorNumber;
    }
    return 0;
  }
  int passFromPipe(const std::string& log, Os& os, LogCounts& counts, ShownCount& progress) {
    PipesOnly pipes(os);
    return pass(log, pipes, counts, progress);
  }

  testing::WorkingFolder folder;
  testing::NativeOs posix;
};

TEST_P(LogPassThreadsTest, WritesWhatThePlainPassWrites) {
  for (const auto& [name, log] : awkwardLogs()) {
    SCOPED_TRACE(name);
    Expected expected = passLineByLine(log);
    for (bool fromPipe : {false, true}) {
      SCOPED_TRACE(fromPipe ? "from a pipe" : "from a file");
      LogCounts counts;
      ShownCount progress;
      int error = fromPipe ? passFromPipe(log, posix, counts, progress) : pass(log, posix, counts, progress);
      EXPECT_EQ(error, expected.longLine ? error::kLineTooLong : 0);
      EXPECT_EQ(readFile("qv.log"), listOf(expected.toss, expected.toss.size()));
      EXPECT_EQ(readFile("qvs.log"), listOf(expected.scan, expected.scan.size()));
      EXPECT_EQ(progress.shown, expected.lines);
      if (error == 0) {
        EXPECT_EQ(counts.tossCount, expected.toss.size());
        EXPECT_EQ(counts.scanCount, expected.scan.size());
      }
    }
  }
}

// A read that fails: the lists hold the entries of the lines before some
// line, those the count shows, and nothing else. Where the log is read one
// read after another, those are the lines the reads before gave whole.
TEST_P(LogPassThreadsTest, ReadFailureLeavesTheEntriesOfTheLinesReadBefore) {
  std::string log = testing::generateLog(11, 2000, "R").text();
  Expected whole = passLineByLine(log);
  for (bool fromPipe : {false, true}) {
    for (std::uint64_t n : {1, 2, 3, 7, 20}) {
      SCOPED_TRACE(::testing::Message() << n << (fromPipe ? " from a pipe" : " from a file"));
      std::remove("qv.log");
      std::remove("qvs.log");
      FaultyOs faulty(posix);
      ReadCounting counting(faulty);
      faulty.failCallOf(OsCall::Read, n, systemCodeFor(error::kMediaError));
      LogCounts counts;
      ShownCount progress;
      int error = fromPipe ? passFromPipe(log, counting, counts, progress) : pass(log, counting, counts, progress);
      if (faulty.failures() == 0) continue;  // the log took fewer reads
      // A file is read ahead at offsets: a read past its end may fail
      // unneeded.
      if (error != 0 || fromPipe) {
        EXPECT_EQ(error, error::kMediaError);
      }
      std::size_t lines = progress.shown;
      if (error == 0) {
        EXPECT_EQ(lines, whole.lines);
      }
      if (fromPipe) {
        lines = 0;
        while (lines < whole.lines && whole.lineEnds[lines] <= counting.bytesRead) ++lines;
        EXPECT_EQ(progress.shown, lines);
      }
      ASSERT_LE(lines, whole.lines);
      // The first read is made as the log is opened, before the lists are.
      auto listFile = [](const char* name) { return testing::fileExists(name) ? readFile(name) : std::string(); };
      EXPECT_EQ(listFile("qv.log"), listOf(whole.toss, lines > 0 ? whole.tossThrough[lines - 1] : 0));
      EXPECT_EQ(listFile("qvs.log"), listOf(whole.scan, lines > 0 ? whole.scanThrough[lines - 1] : 0));
    }
  }
}

// A full disk: the list being written holds the part that fitted, the
// other whole entries in order, both as the plain pass wrote them.
TEST_P(LogPassThreadsTest, FullDiskLeavesPrefixesOfTheLists) {
  std::string log = testing::generateLog(13, 2000, "D").text();
  Expected whole = passLineByLine(log);
  std::string tossList = listOf(whole.toss, whole.toss.size());
  std::string scanList = listOf(whole.scan, whole.scan.size());
  for (std::uint64_t space : {0, 1, 150, 4000, 12000}) {
    SCOPED_TRACE(space);
    FaultyOs faulty(posix);
    faulty.setDiskSpace(space);
    LogCounts counts;
    ShownCount progress;
    EXPECT_EQ(pass(log, faulty, counts, progress), error::kDiskFull);
    std::string toss = readFile("qv.log");
    std::string scan = readFile("qvs.log");
    EXPECT_EQ(toss.size() + scan.size(), space);
    EXPECT_EQ(tossList.substr(0, toss.size()), toss);
    EXPECT_EQ(scanList.substr(0, scan.size()), scan);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, LogPassThreadsTest,
                         ::testing::Values(Setting{1, 1}, Setting{7, 2}, Setting{128, 1}, Setting{128, 4},
                                           Setting{4096, 3}, Setting{128 * 1024, 1}, Setting{128 * 1024, 8}),
                         [](const auto& info) {
                           return "Read" + std::to_string(info.param.readSize) + "Threads" +
                                  std::to_string(info.param.threads);
                         });

}  // namespace
}  // namespace qvsum
