// The built program ended by SIGINT, SIGTERM or SIGHUP at moments spread
// over a run: during the log pass and in each of the seven pauses. Whatever
// the moment, the process ends by that signal, the report holds its earlier
// contents and then whole blocks only, and the list and sorted files are
// exactly what the stage reached leaves behind. The runs go side by side,
// each in its own folder, so the whole takes about one run's time. One
// signal also ends a run whose last writes, after the request, would wait
// on a FIFO nobody reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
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
using testing::StartedBinary;
using testing::TempDir;

// What a run leaves when it is ended after each step.
enum class Stage {
  InLogPass,     // both lists hold the entries of the lines read so far
  TossLoaded,    // both lists whole
  TossSorted,    // and the sorted toss file
  TossReported,  // toss block appended, toss files gone, scan list whole
  ScanSorted,    // and the sorted scan file
  BothReported,  // both blocks appended, nothing else left
};

const char* stageName(Stage stage) {
  switch (stage) {
    case Stage::InLogPass: return "in the log pass";
    case Stage::TossLoaded: return "toss list loaded";
    case Stage::TossSorted: return "toss list sorted";
    case Stage::TossReported: return "toss block written";
    case Stage::ScanSorted: return "scan list sorted";
    case Stage::BothReported: return "both blocks written";
  }
  return "?";
}

// A block an earlier run wrote: it must stay as it is.
constexpr std::string_view kEarlierReport =
    " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n\r\n"
    "         Message Areas Tossed\r\n\r\n"
    "         GENERAL                               3\r\n"
    "                                            ----\r\n"
    "         Total Messages Tossed:                3\r\n\r\n";

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char* kLogName = "tosser.log";

struct Trial {
  std::string moment;
  int signalNumber = 0;
  Stage expected = Stage::InLogPass;
  std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
  BinaryResult result;
  std::string failure;  // from the thread that ran it
};

void expectStageLeftBehind(const Trial& trial, const GeneratedLog& log) {
  SCOPED_TRACE(trial.moment + ", signal " + strsignal(trial.signalNumber) + ", expected " +
               stageName(trial.expected));
  EXPECT_EQ(trial.failure, "");
  EXPECT_FALSE(trial.result.exited) << "exit status " << trial.result.exitStatus;
  EXPECT_EQ(trial.result.signalNumber, trial.signalNumber);
  EXPECT_EQ(trial.result.standardOutput, "");

  std::map<std::string, std::string> files = testing::folderFiles(trial.folder->path());
  files.erase(kLogName);
  std::string report = files["qvsum.rpt"];
  files.erase("qvsum.rpt");
  ASSERT_TRUE(report.starts_with(kEarlierReport)) << "the earlier block was changed";
  testing::ParsedReport added = testing::parseReport(std::string_view(report).substr(kEarlierReport.size()));
  EXPECT_EQ(added.problem, "");

  std::vector<testing::ReportBlock> blocks = log.expectedBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  std::map<std::string, std::string> left;
  switch (trial.expected) {
    case Stage::InLogPass:
      EXPECT_TRUE(log.isPrefixOfListFiles(files["qv.log"], files["qvs.log"]));
      EXPECT_NE(files["qv.log"] + files["qvs.log"], log.tossListFile() + log.scanListFile())
          << "the pass ended before the signal";
      blocks.clear();
      left = {{"qv.log", files["qv.log"]}, {"qvs.log", files["qvs.log"]}};
      break;
    case Stage::TossLoaded:
      blocks.clear();
      left = {{"qv.log", log.tossListFile()}, {"qvs.log", log.scanListFile()}};
      break;
    case Stage::TossSorted:
      blocks.clear();
      left = {{"qv.log", log.tossListFile()}, {"qvs.log", log.scanListFile()},
              {"qv.tmp", log.sortedTossFile()}};
      break;
    case Stage::TossReported:
      blocks.resize(1);
      left = {{"qvs.log", log.scanListFile()}};
      break;
    case Stage::ScanSorted:
      blocks.resize(1);
      left = {{"qvs.log", log.scanListFile()}, {"qvs.tmp", log.sortedScanFile()}};
      break;
    case Stage::BothReported: break;
  }
  EXPECT_EQ(added.blocks, blocks);
  EXPECT_EQ(files, left);
}

// A log pass lasts a few milliseconds on a regular file, too short to be
// hit by a signal sent from outside. The log is therefore fed through a
// named pipe, piece by piece, so the pass lasts as long as the feeding;
// the signal goes after a given share of the pieces, and the feeding goes
// on until the program stops reading.
void runDuringLogPass(Trial& trial, const std::string& logText, int signalAfterPieces) {
  constexpr int kPieces = 40;
  std::string pipePath = trial.folder->file(kLogName);
  if (mkfifo(pipePath.c_str(), 0600) != 0) {
    trial.failure = "mkfifo failed";
    return;
  }
  StartedBinary program(trial.folder->path(), {kLogName});
  // The writing end opens once the program has opened the log.
  int pipe = -1;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; pipe < 0;) {
    pipe = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
    if (pipe < 0 && std::chrono::steady_clock::now() > deadline) {
      trial.failure = "the program never opened the log";
      return;
    }
    if (pipe < 0) std::this_thread::sleep_for(2ms);
  }
  fcntl(pipe, F_SETFL, 0);  // blocking writes from here on
  std::size_t pieceSize = logText.size() / kPieces + 1;
  for (int piece = 0; piece < kPieces; ++piece) {
    std::string_view part = std::string_view(logText).substr(std::min(logText.size(), piece * pieceSize), pieceSize);
    bool stopped = false;
    while (!part.empty()) {
      ssize_t written = write(pipe, part.data(), part.size());
      if (written < 0) {
        stopped = true;  // EPIPE: the program has ended
        break;
      }
      part.remove_prefix(static_cast<std::size_t>(written));
    }
    if (stopped) break;
    if (piece + 1 == signalAfterPieces) program.sendSignal(trial.signalNumber);
    std::this_thread::sleep_for(10ms);
  }
  close(pipe);
  trial.result = program.wait();
}

// The pauses come one second apart from the end of the log pass, which is
// seen when both list files reach their full size (they are written out
// when they are closed).
void runInPause(Trial& trial, const GeneratedLog& log, std::chrono::milliseconds afterLogPass) {
  testing::writeFile(trial.folder->file(kLogName), log.text());
  StartedBinary program(trial.folder->path(), {kLogName});
  bool passEnded = testing::waitForSize(trial.folder->file("qvs.log"), log.scanListFile().size(), 20s) &&
                   testing::waitForSize(trial.folder->file("qv.log"), log.tossListFile().size(), 20s);
  if (!passEnded) {
    trial.failure = "the log pass did not end";
    return;
  }
  std::this_thread::sleep_for(afterLogPass);
  program.sendSignal(trial.signalNumber);
  trial.result = program.wait();
}

TEST(Interruption, EverySignalAtEveryStageEndsTheProcessAndLeavesWholeBlocks) {
  signal(SIGPIPE, SIG_IGN);  // the feeding of a pipe whose reader has gone
  GeneratedLog smallLog = testing::generateLog(7, 300, "P");
  GeneratedLog largeLog = testing::generateLog(11, 60'000, "L");
  std::string largeText = largeLog.text();

  // Moments from the end of the log pass: the middle of each pause. A
  // pause waits for 18 tick changes, 0.933 to 0.989 s, so the middle of
  // the k-th lies near (k - 0.5) * 0.96 s whatever the ticks' phase (0.29 s
  // from either end at the seventh). A signal in a pause is acted upon at
  // the next text shown, so the work up to that text is done first: after
  // the writing pauses that is a block.
  struct PauseMoment {
    const char* name;
    int pause;  // 1 to 7
    Stage expected;
  };
  const PauseMoment kPauseMoments[] = {
      {"toss analyzing pause", 1, Stage::TossLoaded},
      {"toss sorting pause", 2, Stage::TossSorted},
      {"toss writing pause", 3, Stage::TossReported},
      {"scan sorting pause", 4, Stage::ScanSorted},
      {"scan writing pause", 5, Stage::BothReported},
      {"first closing pause", 6, Stage::BothReported},
      {"last closing pause", 7, Stage::BothReported},
  };
  const int kLogPassMoments[] = {8, 20, 32};  // pieces of 40 fed before the signal

  std::vector<std::unique_ptr<Trial>> trials;
  std::vector<std::thread> threads;
  for (int signalNumber : kSignals) {
    for (int pieces : kLogPassMoments) {
      auto& trial = *trials.emplace_back(std::make_unique<Trial>());
      trial.moment = "log pass after " + std::to_string(pieces) + " of 40 pieces";
      trial.signalNumber = signalNumber;
      trial.expected = Stage::InLogPass;
      testing::writeFile(trial.folder->file("qvsum.rpt"), kEarlierReport);
      threads.emplace_back(runDuringLogPass, std::ref(trial), std::cref(largeText), pieces);
    }
    for (const PauseMoment& moment : kPauseMoments) {
      auto& trial = *trials.emplace_back(std::make_unique<Trial>());
      trial.moment = moment.name;
      trial.signalNumber = signalNumber;
      trial.expected = moment.expected;
      testing::writeFile(trial.folder->file("qvsum.rpt"), kEarlierReport);
      std::chrono::milliseconds middle(moment.pause * 960 - 480);
      threads.emplace_back(runInPause, std::ref(trial), std::cref(smallLog), middle);
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& trial : trials) {
    expectStageLeftBehind(*trial, trial->expected == Stage::InLogPass ? largeLog : smallLog);
  }
}

// Opens the FIFO at `path` for reading, never to read it, and fills its
// pipe to the last byte: a write to it then waits. The reader, or -1.
int stalledReaderOf(const std::string& path) {
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int filler = reader < 0 ? -1 : open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (filler < 0) {
    if (reader >= 0) close(reader);
    return -1;
  }
  char block[4096] = {};
  while (write(filler, block, sizeof block) > 0) {
  }
  while (write(filler, block, 1) > 0) {
  }
  close(filler);
  return reader;
}

// One signal while the run waits for the log, a FIFO, with entries for a
// list file that is a FIFO whose reader has stopped reading: the run ends,
// though the last write of that list then waits as well.
TEST(Interruption, OneSignalEndsARunWhoseLastWriteWouldWaitToo) {
  TempDir folder;
  std::string logPath = folder.file(kLogName);
  std::string listPath = folder.file("qv.log");
  ASSERT_EQ(mkfifo(logPath.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(listPath.c_str(), 0600), 0);
  // The list's reader: held open, never read, its pipe already full.
  int listReader = stalledReaderOf(listPath);
  ASSERT_GE(listReader, 0);

  StartedBinary program(folder.path(), {kLogName});
  int logWriter = -1;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; logWriter < 0;) {
    logWriter = open(logPath.c_str(), O_WRONLY | O_NONBLOCK);
    if (logWriter < 0 && std::chrono::steady_clock::now() > deadline) break;
    if (logWriter < 0) std::this_thread::sleep_for(2ms);
  }
  ASSERT_GE(logWriter, 0) << "the program never opened the log";
  std::string lines = "Processing Message in GENERAL\r\nProcessing Message in SYSOP\r\n";
  ASSERT_EQ(write(logWriter, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(testing::waitUntilBlocked(program.pid(), 20s));

  program.sendSignal(SIGTERM);
  std::optional<BinaryResult> result = program.waitFor(20s);
  close(logWriter);
  close(listReader);
  ASSERT_TRUE(result.has_value()) << "the run waits on after the request";
  EXPECT_FALSE(result->exited) << "exit status " << result->exitStatus;
  EXPECT_EQ(result->signalNumber, SIGTERM);
}

// The failure's line goes to a standard error whose reader has stopped
// reading, its pipe full: one signal still ends the wait.
TEST(Interruption, OneSignalEndsARunWhoseFailureLineWouldWait) {
  TempDir folder;
  std::string errorPath = folder.file("stderr.fifo");
  ASSERT_EQ(mkfifo(errorPath.c_str(), 0600), 0);
  int errorReader = stalledReaderOf(errorPath);
  ASSERT_GE(errorReader, 0);

  // No log: the run fails at once and its line waits for room.
  StartedBinary program(folder.path(), {}, std::nullopt,
                        {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", testing::binaryPath(), errorPath});
  ASSERT_TRUE(testing::waitUntilBlocked(program.pid(), 20s));
  program.sendSignal(SIGTERM);
  std::optional<BinaryResult> result = program.waitFor(20s);
  close(errorReader);
  ASSERT_TRUE(result.has_value()) << "the run waits on after the request";
  // The failure had ended the run already: its number is what it ends with.
  EXPECT_TRUE(result->exited) << "signal " << result->signalNumber;
  EXPECT_EQ(result->exitStatus, 53);
}

}  // namespace
}  // namespace qvsum
