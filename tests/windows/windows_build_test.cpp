// The Windows build (qvsum.exe, run through Wine) beside this one: the same
// logs give the same files, the reports byte for byte but for the headers'
// dates and times, and the same failures the same exit status and report
// line. Then what only Windows does: its own rules for names, a file that
// another program holds open without sharing, Ctrl+C, exact command lines
// as cmd.exe hands them over, the console given back. Runs when
// QVSUM_WINDOWS_BUILD names the folder of a Windows build and wine is
// installed.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/folder_files.h"
#include "support/generated_log.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace qvsum {
namespace {

using namespace std::chrono_literals;
using testing::BinaryResult;
using testing::StartedBinary;
using testing::TempDir;
using testing::fileExists;
using testing::folderFiles;
using testing::readFile;
using testing::writeFile;

// How a Windows process that Ctrl+C ended exits (STATUS_CONTROL_C_EXIT),
// as Wine hands it on: its low byte.
constexpr int kControlCExitStatus = 0xC000013A & 0xFF;

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Every header's date and time replaced by placeholders, in every file.
std::map<std::string, std::string> withoutTimes(std::map<std::string, std::string> files) {
  static const std::regex kStamp("report for [0-9]{2}-[0-9]{2}-[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  for (auto& [name, bytes] : files) bytes = std::regex_replace(bytes, kStamp, "report for MM-DD-YYYY at HH:MM:SS\r\n");
  return files;
}

class WindowsBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("QVSUM_WINDOWS_BUILD");
    std::string wine = onPath("wine");
    if (build == nullptr || wine.empty() || !fileExists(std::string(build) + "/qvsum.exe")) {
      GTEST_SKIP() << "no Windows build (QVSUM_WINDOWS_BUILD) or no wine";
    }
    buildFolder = build;
    wineProgram = wine;
    // Wine says nothing of its own and installs nothing it would ask for.
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // Wine reads the Linux names of files as UTF-8 only in a UTF-8 locale.
    setenv("LC_ALL", "C.UTF-8", 1);
  }

  // The command that starts qvsum.exe with exactly `commandLine` (qvsum_start.exe,
  // see tests/windows/start_exact.cpp), `more` lines of its request after it;
  // the answer goes to answerFile(). Each call has files of its own, so
  // that runs may go on side by side.
  std::vector<std::string> exactly(const std::string& commandLine, const std::string& more = "") {
    if (!fileExists(buildFolder + "/qvsum_start.exe")) return {};
    std::string request = requests.file("request-" + std::to_string(++exactRuns));
    writeFile(request, commandLine + "\n" + more);
    return {wineProgram, buildFolder + "/qvsum_start.exe", request, answerFile()};
  }
  // The answer of the run exactly() made last.
  std::string answerFile() const { return requests.file("answer-" + std::to_string(exactRuns)); }
  // None without the helper.
  std::unique_ptr<StartedBinary> startExactly(const std::string& folder, const std::string& commandLine) {
    std::vector<std::string> command = exactly(commandLine);
    if (command.empty()) return nullptr;
    return std::make_unique<StartedBinary>(folder, std::vector<std::string>{command[2], command[3]}, std::nullopt,
                                           std::vector<std::string>{command[0], command[1]});
  }

  std::vector<std::string> windows(const std::string& program = "qvsum.exe") const {
    return {wineProgram, buildFolder + "/" + program};
  }
  std::unique_ptr<StartedBinary> startWindows(const TempDir& folder, const std::vector<std::string>& arguments) {
    return std::make_unique<StartedBinary>(folder.path(), arguments, std::nullopt, windows());
  }
  std::unique_ptr<StartedBinary> startLinux(const TempDir& folder, const std::vector<std::string>& arguments) {
    return std::make_unique<StartedBinary>(folder.path(), arguments);
  }

  std::string buildFolder;
  std::string wineProgram;
  TempDir requests;  // the exact command line and how the console was left, out of the folders under test
  int exactRuns = 0;
};

// The folder as Windows programs under Wine name it.
std::string windowsPath(const std::string& linuxPath) {
  return "Z:" + std::regex_replace(linuxPath, std::regex("/"), "\\");
}

// One folder for each build, each given the same files.
struct FolderPair {
  TempDir linuxSide;
  TempDir windowsSide;
  void write(const std::string& name, const std::string& bytes) {
    writeFile(linuxSide.file(name), bytes);
    writeFile(windowsSide.file(name), bytes);
  }
};

// Complete runs pause for seconds: all of them run at once.
TEST_F(WindowsBuildTest, TheSameLogsGiveTheSameFiles) {
  struct Case {
    const char* name;
    std::string log;
  };
  std::string generated = testing::generateLog(7, 20'000, "w").text();
  std::string unixEnds = std::regex_replace(generated, std::regex("\r\n"), "\n");
  std::vector<Case> cases = {
      {"the example log", readFile(std::string(testing::sourceDir()) + "/examples/quorvex.log")},
      {"a generated log", generated},
      {"Unix line ends", unixEnds},
      {"scans only", testing::generateLog(8, 3'000, "s", testing::LogKinds::ScanOnly).text()},
  };
  std::vector<FolderPair> folders(cases.size());
  std::vector<std::unique_ptr<StartedBinary>> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    folders[i].write("tosser.log", cases[i].log);
    folders[i].write("qvsum.rpt", "an earlier report\r\n");
    runs.push_back(startLinux(folders[i].linuxSide, {"TOSSER.LOG"}));
    runs.push_back(startWindows(folders[i].windowsSide, {"TOSSER.LOG"}));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    BinaryResult onLinux = runs[2 * i]->wait();
    BinaryResult onWindows = runs[2 * i + 1]->wait();
    EXPECT_EQ(onLinux.exitStatus, 0);
    EXPECT_EQ(onWindows.exitStatus, 0);
    EXPECT_EQ(onWindows.standardOutput, "");
    EXPECT_EQ(onWindows.standardError, "");
    auto expected = withoutTimes(folderFiles(folders[i].linuxSide.path()));
    EXPECT_GT(expected.at("qvsum.rpt").size(), 100u);
    EXPECT_EQ(withoutTimes(folderFiles(folders[i].windowsSide.path())), expected);
  }
}

TEST_F(WindowsBuildTest, TheSameFailuresEndWithTheSameStatusAndReport) {
  struct Case {
    const char* argument;
    int status;
  };
  const std::vector<Case> cases = {
      {"NOSUCH.LOG", 53}, {"KYBD:", 54}, {"qv.log", 55},       {"a*.log", 64},
      {"logs", 75},       {"nodir/x.log", 76}, {"COM1:", 244},
  };
  std::vector<FolderPair> folders(cases.size());
  std::vector<std::unique_ptr<StartedBinary>> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    folders[i].write("qv.log", "Processing Message in GENERAL\r\n");
    folders[i].write("qvsum.rpt", "an earlier report\r\n");
    mkdir(folders[i].linuxSide.file("logs").c_str(), 0755);
    mkdir(folders[i].windowsSide.file("logs").c_str(), 0755);
    runs.push_back(startLinux(folders[i].linuxSide, {cases[i].argument}));
    runs.push_back(startWindows(folders[i].windowsSide, {cases[i].argument}));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].argument);
    BinaryResult onLinux = runs[2 * i]->wait();
    BinaryResult onWindows = runs[2 * i + 1]->wait();
    EXPECT_EQ(onLinux.exitStatus, cases[i].status);
    EXPECT_EQ(onWindows.exitStatus, cases[i].status);
    EXPECT_EQ(onWindows.standardError, onLinux.standardError);
    EXPECT_EQ(folderFiles(folders[i].windowsSide.path()), folderFiles(folders[i].linuxSide.path()));
  }
}

// There the system's own rules hold, as they always did for the program: a
// device name is the device whatever its extension, and trailing dots are
// no part of a name.
TEST_F(WindowsBuildTest, NamesFollowTheSystemsOwnRules) {
  std::string log = readFile(std::string(testing::sourceDir()) + "/examples/quorvex.log");
  TempDir device, dotted, plain;
  for (const TempDir* folder : {&dotted, &plain}) writeFile(folder->file("quorvex.log"), log);
  auto nullLog = startWindows(device, {"NUL.LOG"});
  auto dottedLog = startWindows(dotted, {"Quorvex.Log.."});
  auto plainLog = startWindows(plain, {"quorvex.log"});

  BinaryResult fromDevice = nullLog->wait();
  EXPECT_EQ(fromDevice.exitStatus, 0);  // an empty log
  EXPECT_FALSE(fileExists(device.file("NUL.LOG")));
  EXPECT_FALSE(fileExists(device.file("nul.log")));
  EXPECT_EQ(dottedLog->wait().exitStatus, 0);
  EXPECT_EQ(plainLog->wait().exitStatus, 0);
  auto expected = withoutTimes(folderFiles(plain.path()));
  EXPECT_EQ(withoutTimes(folderFiles(dotted.path())), expected);
}

// The report is held by another program that shares it with no one: the
// run cannot append to it (a sharing violation) and says so with 70.
TEST_F(WindowsBuildTest, AFileHeldOpenWithoutSharingEndsTheRunWith70) {
  if (!fileExists(buildFolder + "/qvsum_hold_file.exe")) GTEST_SKIP() << "no qvsum_hold_file.exe";
  TempDir folder;
  writeFile(folder.file("quorvex.log"), "Processing Message in GENERAL\r\n");
  writeFile(folder.file("qvsum.rpt"), "an earlier report\r\n");
  StartedBinary holder(folder.path(), {"qvsum.rpt", "held.now"}, std::nullopt, windows("qvsum_hold_file.exe"));
  for (auto deadline = std::chrono::steady_clock::now() + 20s; !fileExists(folder.file("held.now"));) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the file was not taken";
    std::this_thread::sleep_for(20ms);
  }
  BinaryResult result = startWindows(folder, {"quorvex.log"})->wait();
  EXPECT_EQ(result.exitStatus, 70);
  EXPECT_NE(result.standardError.find("Error 70 at pgm-ctr: "), std::string::npos) << result.standardError;
  EXPECT_EQ(readFile(folder.file("qvsum.rpt")), "an earlier report\r\n");
}

// Two runs in one folder: the second waits for the first (the folder's
// lock), so the report holds both runs' blocks whole, one run after the
// other, and no list file of one is overwritten by the other.
TEST_F(WindowsBuildTest, TwoRunsInOneFolderTakeTurns) {
  TempDir folder, alone;
  std::string log = testing::generateLog(11, 5'000, "t").text();
  writeFile(folder.file("tosser.log"), log);
  writeFile(alone.file("tosser.log"), log);
  auto first = startWindows(folder, {"tosser.log"});
  auto second = startWindows(folder, {"tosser.log"});
  auto single = startWindows(alone, {"tosser.log"});
  EXPECT_EQ(first->wait().exitStatus, 0);
  EXPECT_EQ(second->wait().exitStatus, 0);
  EXPECT_EQ(single->wait().exitStatus, 0);
  std::string once = withoutTimes(folderFiles(alone.path())).at("qvsum.rpt");
  EXPECT_EQ(withoutTimes(folderFiles(folder.path())).at("qvsum.rpt"), once + once);
}

// Ctrl+C (Wine makes one of SIGINT) ends the run as Windows programs end:
// with STATUS_CONTROL_C_EXIT, the report left as it was.
TEST_F(WindowsBuildTest, CtrlCEndsTheRunWithTheControlCStatus) {
  TempDir folder;
  writeFile(folder.file("quorvex.log"), readFile(std::string(testing::sourceDir()) + "/examples/quorvex.log"));
  auto run = startWindows(folder, {"quorvex.log"});
  // The log is read in a moment; the pauses that follow take seconds.
  for (auto deadline = std::chrono::steady_clock::now() + 20s; !fileExists(folder.file("qv.log"));) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not start";
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  run->sendSignal(SIGINT);
  std::optional<BinaryResult> result = run->waitFor(10s);
  ASSERT_TRUE(result.has_value()) << "the run went on";
  EXPECT_EQ(result->exitStatus, kControlCExitStatus);
  EXPECT_FALSE(fileExists(folder.file("qvsum.rpt")));
}

// A name in quotes is that name, as cmd's completion, "Copy as path" and a
// file dropped on the window give it; the same log read by the Linux build
// makes the report to compare with.
TEST_F(WindowsBuildTest, ANameInQuotesIsThatName) {
  std::string log = readFile(std::string(testing::sourceDir()) + "/examples/quorvex.log");
  TempDir reference;
  writeFile(reference.file("tosser.log"), log);
  auto referenceRun = startLinux(reference, {"tosser.log"});

  std::vector<std::string> commandLines = {"qvsum \"my log.txt\"", "qvsum \"tosser.log\"",
                                           "\"qvsum.exe\"   \"tosser.log\"  "};
  std::vector<TempDir> folders(commandLines.size() + 1);
  commandLines.push_back("qvsum \"" + windowsPath(folders.back().path()) + "\\qv blank\\tosser.log\"");
  std::vector<std::unique_ptr<StartedBinary>> runs;
  for (std::size_t i = 0; i < commandLines.size(); ++i) {
    ASSERT_TRUE(testing::makeFolder(folders[i].file("qv blank")));
    for (const char* name : {"qv blank/tosser.log", "my log.txt", "tosser.log"}) writeFile(folders[i].file(name), log);
    runs.push_back(startExactly(folders[i].path(), commandLines[i]));
    if (runs.back() == nullptr) GTEST_SKIP() << "no qvsum_start.exe";
  }
  ASSERT_EQ(referenceRun->wait().exitStatus, 0);
  std::string expected = withoutTimes(folderFiles(reference.path())).at("qvsum.rpt");
  for (std::size_t i = 0; i < commandLines.size(); ++i) {
    SCOPED_TRACE(commandLines[i]);
    BinaryResult result = runs[i]->wait();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(withoutTimes(folderFiles(folders[i].path()))["qvsum.rpt"], expected);
  }
}

// Letters that code page 437 lacks, beside the files the system's best fit
// would make of them: the run reads the file named, or none.
TEST_F(WindowsBuildTest, ANameOutsideCodePage437ReadsItsOwnFileOrNone) {
  TempDir reference;
  std::string log = readFile(std::string(testing::sourceDir()) + "/examples/quorvex.log");
  writeFile(reference.file("tosser.log"), log);
  auto referenceRun = startLinux(reference, {"tosser.log"});
  const std::string lookAlike = "Processing Message in LOOK-ALIKE\r\n";
  struct Case {
    std::string commandLine;
    int status;
  };
  const std::vector<Case> cases = {
      {"qvsum \u00D8x.log", 0},
      {"qvsum \u017Elu\u0165.log", 53},
      {"qvsum \uFF0E\uFF0E\uFF0Ftosser.log", 53},
  };
  // Each run in a folder of its own, its parent holding a look-alike too.
  std::vector<TempDir> parents(cases.size());
  std::vector<std::unique_ptr<StartedBinary>> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string folder = parents[i].file("run");
    ASSERT_TRUE(testing::makeFolder(folder));
    writeFile(folder + "/\u00D8x.log", log);
    writeFile(folder + "/OX.LOG", lookAlike);
    writeFile(folder + "/zlut.log", lookAlike);
    writeFile(parents[i].file("tosser.log"), lookAlike);
    runs.push_back(startExactly(folder, cases[i].commandLine));
    if (runs.back() == nullptr) GTEST_SKIP() << "no qvsum_start.exe";
  }
  ASSERT_EQ(referenceRun->wait().exitStatus, 0);
  std::string expected = withoutTimes(folderFiles(reference.path())).at("qvsum.rpt");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].commandLine);
    BinaryResult result = runs[i]->wait();
    EXPECT_EQ(result.exitStatus, cases[i].status) << result.standardError;
    std::string folder = parents[i].file("run");
    std::string report = fileExists(folder + "/qvsum.rpt") ? readFile(folder + "/qvsum.rpt") : "";
    EXPECT_EQ(report.find("LOOK-ALIKE"), std::string::npos) << report;
    if (cases[i].status == 0) {
      EXPECT_EQ(withoutTimes(folderFiles(folder)).at("qvsum.rpt"), expected);
    }
  }
}

// "/?" is --help there, unless a file of that name exists (none can).
TEST_F(WindowsBuildTest, SlashQuestionMarkShowsTheUsage) {
  TempDir folder;
  auto run = startExactly(folder.path(), "qvsum /?");
  if (run == nullptr) GTEST_SKIP() << "no qvsum_start.exe";
  BinaryResult result = run->wait();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.standardOutput.starts_with("Usage: qvsum")) << result.standardOutput;
  EXPECT_EQ(result.standardOutput.find("man qvsum"), std::string::npos);
  EXPECT_TRUE(folderFiles(folder.path()).empty());
}

// In a console (Wine makes one of a terminal): white on blue and a large
// cursor before the run, the same after it, however it ended. qvsum_start.exe
// sets them, starts the run and reads them back.
TEST_F(WindowsBuildTest, TheConsolesColoursAndCursorAreGivenBackAtEveryEnd) {
  if (!testing::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (!fileExists(buildFolder + "/qvsum_start.exe")) GTEST_SKIP() << "no qvsum_start.exe";
  std::string log = readFile(std::string(testing::sourceDir()) + "/examples/quorvex.log");
  struct Case {
    const char* end;
    const char* commandLine;
    const char* more;
    const char* exit;
  };
  const std::vector<Case> cases = {
      {"normal end", "qvsum quorvex.log", "", "exit 0"},
      {"fatal error", "qvsum nosuch.log", "", "exit 35"},  // the exit status in hexadecimal
      {"Ctrl+C", "qvsum quorvex.log", "interrupt-after qv.log\n", "exit C000013A"},
      {"crash", "qvsum quorvex.log", "crash-after qv.log\n", "exit C0000005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    TempDir folder;
    writeFile(folder.file("quorvex.log"), log);
    std::vector<std::string> command = exactly(c.commandLine, std::string("colours 1F\ncursor 50\n") + c.more);
    testing::TmuxSession terminal(80, 25, folder.path());
    terminal.startCommand(command[0] + " " + command[1] + " " + command[2] + " " + command[3]);
    ASSERT_NE(terminal.waitForStatus(std::chrono::seconds(120)), -1) << terminal.dump();
    ASSERT_TRUE(fileExists(answerFile())) << terminal.dump();
    EXPECT_EQ(readFile(answerFile()), std::string(c.exit) + " colours 1F cursor 50 1\n");
  }
}

}  // namespace
}  // namespace qvsum
