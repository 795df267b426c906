// The built program asked what a command-line user asks first: --help,
// -h, --version, a log through "-", and a failure where no terminal shows
// it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/folder_files.h"
#include "support/temp_dir.h"
#include "base/locations.h"

namespace qvsum {
namespace {

using testing::BinaryResult;
using testing::StartedBinary;
using testing::TempDir;
using testing::folderFiles;
using testing::readFile;
using testing::runBinary;
using testing::writeFile;

// The report's line on the standard error, `concerning` the file and the
// cause.
std::string failureLine(int errorNumber, Location location, const std::string& concerning) {
  return "qvsum: Error " + std::to_string(errorNumber) + " at pgm-ctr: " +
         std::to_string(static_cast<std::uint32_t>(location)) + ": " + concerning + "\n";
}

// The program started by the shell, with the redirections of `redirections`
// on its standard streams and `arguments` after its name.
BinaryResult runThroughShell(const std::string& folder, const std::string& arguments,
                             const std::string& redirections) {
  StartedBinary started(folder, {},
                        std::nullopt, {"/bin/sh", "-c", "exec \"$0\" " + arguments + " " + redirections,
                                       testing::binaryPath()});
  return started.wait();
}

TEST(CommandLineTest, HelpAndVersionAnswerOnStandardOutputAndTouchNoFile) {
  TempDir folder;
  writeFile(folder.file("qvsum.rpt"), "earlier\r\n");
  writeFile(folder.file("QUORVEX.LOG"), "Processing Message in GENERAL\r\n");
  auto before = folderFiles(folder.path());
  for (const char* option : {"--help", "-h", "--version"}) {
    BinaryResult result = runBinary(folder.path(), {option});
    ASSERT_TRUE(result.exited) << option;
    EXPECT_EQ(result.exitStatus, 0) << option;
    EXPECT_EQ(result.standardError, "") << option;
    if (std::string_view(option) == "--version") {
      EXPECT_TRUE(result.standardOutput.starts_with("QVSUM 1.0\nCopyright (C) ")) << result.standardOutput;
    } else {
      EXPECT_TRUE(result.standardOutput.starts_with("Usage: qvsum [LOG | -]\n")) << result.standardOutput;
      EXPECT_NE(result.standardOutput.find("man qvsum"), std::string::npos);
    }
    EXPECT_EQ(folderFiles(folder.path()), before) << option;
  }
}

// A standard output closed or full: the answer is not given, and the
// standard error says why, in the system's words; the exit status is 1.
TEST(CommandLineTest, AnAnswerThatCannotBeWrittenIsReportedOnStandardError) {
  struct Case {
    const char* redirection;
    const char* reason;
  };
  TempDir folder;
  for (const char* option : {"--help", "--version"}) {
    for (Case c : {Case{">&-", "Bad file descriptor"}, Case{">/dev/full", "No space left on device"}}) {
      std::string command = std::string("exec \"$0\" \"$1\" ") + c.redirection;
      StartedBinary started(folder.path(), {option}, std::nullopt,
                            {"/bin/sh", "-c", command, testing::binaryPath()});
      BinaryResult result = started.wait();
      ASSERT_TRUE(result.exited) << option << c.redirection;
      EXPECT_EQ(result.exitStatus, 1) << option << c.redirection;
      EXPECT_EQ(result.standardError, std::string("qvsum: write error: ") + c.reason + "\n")
          << option << c.redirection;
    }
  }
  EXPECT_TRUE(folderFiles(folder.path()).empty());
}

// A folder of the option's name, in any letter case: the option is the
// log's name, and a folder cannot be read (75); the report tells on the
// standard error.
TEST(CommandLineTest, AnOptionThatNamesAnExistingFileIsTheLog) {
  struct Case {
    const char* argument;
    const char* existing;
    const char* logName;  // as the run settles it
  };
  for (Case c : {Case{"--help", "--HELP", "--HELP"}, Case{"-h", "-h", "-H"},
                 Case{"--version", "--Version", "--VERSION"}, Case{"-", "-", "-"}}) {
    TempDir folder;
    ASSERT_EQ(mkdir(folder.file(c.existing).c_str(), 0755), 0);
    BinaryResult result = runBinary(folder.path(), {c.argument}, "Processing Message in GENERAL\r\n");
    ASSERT_TRUE(result.exited) << c.argument;
    EXPECT_EQ(result.exitStatus, 75) << c.argument;
    EXPECT_EQ(result.standardOutput, "") << c.argument;
    EXPECT_EQ(result.standardError, failureLine(75, Location::LogOpen, c.logName + std::string(": access denied")))
        << c.argument;
  }
}

TEST(CommandLineTest, UnknownOptionIsAMissingLog) {
  TempDir folder;
  BinaryResult result = runBinary(folder.path(), {"--verbose"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_EQ(result.standardOutput, "");
  // Headless: the standard error is all that shows the failure.
  EXPECT_EQ(result.standardError, failureLine(53, Location::LogOpen, "--VERBOSE: file not found"));
  EXPECT_TRUE(folderFiles(folder.path()).empty());
}

// Read in cron mail or a script's log, the line must say what failed: the
// program, the report, the file concerned and the cause.
TEST(CommandLineTest, FailureLineNamesTheProgramTheFileAndTheCause) {
  TempDir folder;
  BinaryResult missing = runBinary(folder.path(), {});
  ASSERT_TRUE(missing.exited);
  EXPECT_EQ(missing.exitStatus, 53);
  EXPECT_EQ(missing.standardError, "qvsum: Error 53 at pgm-ctr: 201: QUORVEX.LOG: file not found\n");

  // A report on a full disk fails when the block is handed to the system.
  writeFile(folder.file("QUORVEX.LOG"), "Processing Message in GENERAL\r\n");
  ASSERT_EQ(symlink("/dev/full", folder.file("qvsum.rpt").c_str()), 0);
  BinaryResult full = runBinary(folder.path(), {});
  ASSERT_TRUE(full.exited);
  EXPECT_EQ(full.exitStatus, 61);
  EXPECT_EQ(full.standardError, failureLine(61, Location::BlockCloseAll, "qvsum.rpt: disk full"));
}

TEST(CommandLineTest, DashReadsTheLogFromStandardInput) {
  TempDir folder;
  BinaryResult result = runBinary(folder.path(), {"-"},
                                  "Processing Message in SYSOP\r\n"
                                  "  Processing Message in GENERAL\r\n"
                                  "Processing Message in GENERAL\r\n");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  static const std::regex kStamp("report for [0-9-]{10} at [0-9:]{8}");
  EXPECT_EQ(std::regex_replace(readFile(folder.file("qvsum.rpt")), kStamp, "report for STAMP"),
            " ----- QVSUM v1.0 report for STAMP\r\n\r\n"
            "         Message Areas Tossed\r\n\r\n"
            "         GENERAL                               2\r\n"
            "         SYSOP                                 1\r\n"
            "                                            ----\r\n"
            "         Total Messages Tossed:                3\r\n\r\n");
  EXPECT_EQ(folderFiles(folder.path()).size(), 1u);  // the report alone
}

// The standard input that is one of the run's own work files is refused
// as that file named would be: the pass would empty it, or the phases
// delete it.
TEST(CommandLineTest, DashWhoseInputIsAWorkFileIsRefusedAndKept) {
  const std::string log = "Processing Message in GENERAL\r\nScanning ECHO1.MSG\r\n";
  const std::vector<std::string> names = {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp"};
  std::vector<TempDir> folders(names.size());
  std::vector<BinaryResult> results(names.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    writeFile(folders[i].file(names[i]), log);
    runs.emplace_back([&, i] { results[i] = runThroughShell(folders[i].path(), "-", "<" + names[i]); });
  }
  for (std::thread& run : runs) run.join();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(results[i].exited);
    EXPECT_EQ(results[i].exitStatus, 55);
    EXPECT_EQ(results[i].standardError, failureLine(55, Location::LogOpen, "-: file already open"));
    EXPECT_EQ(folderFiles(folders[i].path()), (std::map<std::string, std::string>{{names[i], log}}));
  }
}

// Started with its standard streams closed, the program runs as with them
// on /dev/null: no file it opens takes their place, so its failure's report
// goes into none of its files.
TEST(CommandLineTest, ClosedStandardStreamsAreAsTheNullDevice) {
  // Two toss entries, then a line too long to read: the run ends with the
  // list files open.
  const std::string log = "Processing Message in GENERAL\r\nProcessing Message in SYSOP\r\n" +
                          std::string(40000, 'x') + "\r\n";
  std::map<std::string, BinaryResult> results;
  std::map<std::string, std::map<std::string, std::string>> files;
  for (const char* redirections : {"<&- >&- 2>&-", "</dev/null >/dev/null 2>/dev/null"}) {
    TempDir folder;
    writeFile(folder.file("tosser.log"), log);
    results[redirections] = runThroughShell(folder.path(), "tosser.log", redirections);
    files[redirections] = folderFiles(folder.path());
  }
  const BinaryResult& closed = results["<&- >&- 2>&-"];
  ASSERT_TRUE(closed.exited);
  EXPECT_EQ(closed.exitStatus, 15);
  EXPECT_EQ(closed.exitStatus, results["</dev/null >/dev/null 2>/dev/null"].exitStatus);
  EXPECT_EQ(files["<&- >&- 2>&-"], files["</dev/null >/dev/null 2>/dev/null"]);
  EXPECT_EQ(files["<&- >&- 2>&-"]["qv.log"], "GENERAL\r\nSYSOP\r\n");
}

}  // namespace
}  // namespace qvsum
