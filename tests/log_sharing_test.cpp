// The log pass shares each read's lines out between threads; whatever the
// read size, write buffer, number of threads and piece size, it must make
// exactly the system calls a plain line-by-line pass makes: the same reads
// (a large one may come earlier, and one more when the run ends meanwhile), the same writes with the same line count shown at each,
// the same files, and the same end on a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logpass/line_classifier.h"
#include "logpass/log_pass.h"
#include "platform/posix_os.h"
#include "support/faulty_os.h"
#include "support/forwarding_os.h"
#include "support/generated_log.h"
#include "support/temp_dir.h"
#include "textio/fatal_error.h"
#include "textio/file_table.h"
#include "textio/line_reader.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::ScopedWorkingDirectory;
using testing::TempDir;
using testing::readFile;
using testing::writeFile;

class ShownCount final : public LineProgress {
 public:
  void lineRead(std::uint64_t lineCount) override {
    EXPECT_GE(lineCount, shown);
    shown = lineCount;
  }
  std::uint64_t shown = 0;
};

// Notes each read, and each write and close with the count shown when it
// came, with the file it is on and its result.
class CallNotes final : public testing::ForwardingOs {
 public:
  CallNotes(Os& next, const ShownCount& progress) : ForwardingOs(next), progress_(progress) {}
  std::vector<std::string> reads;
  std::vector<std::string> notes;

  std::int64_t open(const std::string& path, OpenAccess access, bool create) override {
    std::int64_t fd = next_.open(path, access, create);
    if (fd >= 0) names_[static_cast<int>(fd)] = path.substr(path.find_last_of('/') + 1);
    return fd;
  }
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    std::int64_t result = next_.read(fd, buffer, size);
    reads.push_back(names_[fd] + " " + std::to_string(result));
    return result;
  }
  std::int64_t write(int fd, const void* buffer, std::size_t size) override {
    std::int64_t result = next_.write(fd, buffer, size);
    note("write", fd, result);
    return result;
  }
  int close(int fd) override {
    note("close", fd, 0);
    return next_.close(fd);
  }

 private:
  void note(const char* call, int fd, std::int64_t result) {
    notes.push_back(std::string(call) + " " + names_[fd] + " " + std::to_string(result) + " at line " +
                    std::to_string(progress_.shown));
  }
  const ShownCount& progress_;
  std::map<int, std::string> names_;
};

// The pass as one would write it line by line, for comparison.
LogCounts passLineByLine(FileTable& files, std::string_view logName, LineProgress& progress) {
  TextFile& log = files.open(1, logName, OpenMode::Read, Location::LogOpen, true);
  TextFile& tossList = files.open(2, "qv.log", OpenMode::Write, Location::TossListOpen);
  TextFile& scanList = files.open(3, "qvs.log", OpenMode::Write, Location::ScanListOpen);
  LogCounts counts;
  std::uint64_t lines = 0;
  while (!log.atEnd(Location::LogAtEnd)) {
    std::string_view line = log.readLine(Location::LogReadLine);
    progress.lineRead(++lines);
    LineEntries entries = classifyLine(line);
    if (entries.hasToss) {
      tossList.writeLine(entries.tossEntry, Location::TossEntryWrite, Location::TossEntryEnd);
      ++counts.tossCount;
    }
    if (entries.hasScan) {
      scanList.writeLine(entries.scanEntry, Location::ScanEntryWrite, Location::ScanEntryEnd);
      ++counts.scanCount;
    }
  }
  files.close(1, Location::LogClose);
  files.close(2, Location::TossListClose);
  files.close(3, Location::ScanListClose);
  return counts;
}

struct PassResult {
  LogCounts counts;
  std::optional<std::pair<int, Location>> failure;
  std::vector<std::string> reads;
  std::vector<std::string> notes;
  std::string tossList;
  std::string scanList;
  std::uint64_t shown = 0;
};

bool operator==(const LogCounts& a, const LogCounts& b) {
  return a.tossCount == b.tossCount && a.scanCount == b.scanCount;
}

// One pass, shared out (`sharing`) or line by line (none), with `arm`
// setting up the failure to meet.
template <class Arm>
PassResult passOnce(const TextFileOptions& options, std::optional<LogPassSharing> sharing, Arm arm) {
  PosixOs posix;
  FaultyOs faulty(posix);
  arm(faulty);
  ShownCount progress;
  CallNotes notes(faulty, progress);
  FileTable files(notes, options);
  PassResult result;
  try {
    result.counts = sharing ? LogPass::run(files, "tosser.log", progress, *sharing)
                            : passLineByLine(files, "tosser.log", progress);
  } catch (const FatalError& failure) {
    result.failure = std::make_pair(failure.errorNumber, failure.location);
    files.closeAllQuietly();
  }
  result.reads = notes.reads;
  result.notes = notes.notes;
  result.tossList = readFile("qv.log");
  result.scanList = readFile("qvs.log");
  result.shown = progress.shown;
  return result;
}

// A generated log with the awkward lines between its ordinary ones.
std::string awkwardLog(std::size_t lines) {
  testing::GeneratedLog generated = testing::generateLog(7, lines, "S");
  const std::vector<std::string> awkward = {
      "",
      "Processing Message in Scanning BOTH.MSG",
      "   Processing Message in Processing Message in  TWICE",
      "x Processing Message in INSIDE",
      "Scanning Message Base",
      "Scanning Scanning TWICE.MSG",
      "Scanning A\nLINE FEED.MSG",
      "Processing Message in " + std::string(200, 'L'),
      std::string(LineReader::kMaxLineLength, 'Q'),
  };
  std::string log;
  for (std::size_t i = 0; i < generated.lines.size(); ++i) {
    log += generated.lines[i];
    log += i % 37 == 5 ? "\r" : "\r\n";  // some lines end with CR alone
    if (i % 101 == 3) log += awkward[(i / 101) % awkward.size()] + "\r\n";
  }
  return log + "Scanning LAST.MSG";  // and the last has no terminator
}

class LogSharingTest : public ::testing::Test {
 protected:
  TempDir folder;
  ScopedWorkingDirectory inFolder{folder.path()};

  template <class Arm>
  void expectSameAsLineByLine(const TextFileOptions& options, LogPassSharing sharing, Arm arm) {
    SCOPED_TRACE(::testing::Message() << "read " << options.spanReadChunk << ", buffer " << options.writeBuffer
                                      << ", threads " << sharing.threads << ", piece " << sharing.leastPiece);
    PassResult plain = passOnce(options, std::nullopt, arm);
    PassResult shared = passOnce(options, sharing, arm);
    EXPECT_EQ(shared.failure, plain.failure);
    EXPECT_TRUE(shared.counts == plain.counts);
    EXPECT_EQ(shared.shown, plain.shown);
    EXPECT_EQ(shared.tossList, plain.tossList);
    EXPECT_EQ(shared.scanList, plain.scanList);
    EXPECT_EQ(shared.notes, plain.notes);
    std::vector<std::string> reads = shared.reads;
    if (plain.failure && reads.size() == plain.reads.size() + 1) {
      reads.pop_back();  // made ahead, while the stretch that ended the run was taken
    }
    EXPECT_EQ(reads, plain.reads);
  }
};

constexpr LogPassSharing kSharings[] = {{1, 1}, {3, 16}, {4, 1000}, {8, 64 * 1024}};

TEST_F(LogSharingTest, MakesTheCallsAndFilesOfALineByLinePass) {
  writeFile("tosser.log", awkwardLog(4000));
  for (std::size_t read : {7, 100, 4096, 40'000, 1 << 20}) {
    for (std::size_t buffer : {24, 4096, 64 * 1024}) {
      for (LogPassSharing sharing : kSharings) {
        expectSameAsLineByLine(TextFileOptions{128 * 1024, buffer, read}, sharing, [](FaultyOs&) {});
      }
    }
  }
}

TEST_F(LogSharingTest, EndsAtAFailureWhereALineByLinePassWould) {
  writeFile("tosser.log", awkwardLog(3000));
  for (const TextFileOptions& options : {TextFileOptions{128 * 1024, 512, 8192}, TextFileOptions{128 * 1024, 512, 40'000}})
  for (LogPassSharing sharing : kSharings) {
    for (std::uint64_t write : {1, 2, 7, 40}) {
      expectSameAsLineByLine(options, sharing, [&](FaultyOs& os) { os.failCallOf(testing::OsCall::Write, write, EIO); });
    }
    for (std::uint64_t room : {0, 1000, 4095, 30'000}) {
      expectSameAsLineByLine(options, sharing, [&](FaultyOs& os) { os.setDiskSpace(room); });
    }
    for (std::uint64_t read : {2, 9}) {
      expectSameAsLineByLine(options, sharing, [&](FaultyOs& os) { os.failCallOf(testing::OsCall::Read, read, EIO); });
    }
  }
}

TEST_F(LogSharingTest, StopsAtCtrlZAndAtALineTooLongAsALineByLinePass) {
  std::string log = awkwardLog(2000);
  std::size_t middle = log.size() / 2;
  for (const std::string& variant :
       {log.substr(0, middle) + "\x1A" + log.substr(middle), log.substr(0, middle) + "\r\n\x1A" + log.substr(middle),
        log.substr(0, middle) + "\r\n" + std::string(LineReader::kMaxLineLength + 1, 'X') + "\r\n" +
            log.substr(middle),
        log + std::string(LineReader::kMaxLineLength + 1, 'X')}) {
    writeFile("tosser.log", variant);
    for (std::size_t read : {100, 8192, 40'000, 1 << 20}) {
      for (LogPassSharing sharing : kSharings) {
        expectSameAsLineByLine(TextFileOptions{128 * 1024, 4096, read}, sharing, [](FaultyOs&) {});
      }
    }
  }
}

}  // namespace
}  // namespace qvsum
