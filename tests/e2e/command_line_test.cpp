// The built program asked what a command-line user asks first: --help,
// -h, --version, a log through "-", and a failure where no terminal shows
// it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/binary_run.h"
#include "support/folder_files.h"
#include "support/temp_dir.h"
#include "textio/locations.h"

namespace qvsum {
namespace {

using testing::BinaryResult;
using testing::StartedBinary;
using testing::TempDir;
using testing::folderFiles;
using testing::readFile;
using testing::runBinary;
using testing::writeFile;

std::string reportLine(int errorNumber, Location location) {
  return "Error " + std::to_string(errorNumber) + " at pgm-ctr: " +
         std::to_string(static_cast<std::uint32_t>(location)) + "\n";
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
  };
  for (Case c : {Case{"--help", "--HELP"}, Case{"-h", "-h"}, Case{"--version", "--Version"},
                 Case{"-", "-"}}) {
    TempDir folder;
    ASSERT_EQ(mkdir(folder.file(c.existing).c_str(), 0755), 0);
    BinaryResult result = runBinary(folder.path(), {c.argument}, "Processing Message in GENERAL\r\n");
    ASSERT_TRUE(result.exited) << c.argument;
    EXPECT_EQ(result.exitStatus, 75) << c.argument;
    EXPECT_EQ(result.standardOutput, "") << c.argument;
    EXPECT_EQ(result.standardError, reportLine(75, Location::LogOpen)) << c.argument;
  }
}

TEST(CommandLineTest, UnknownOptionIsAMissingLog) {
  TempDir folder;
  BinaryResult result = runBinary(folder.path(), {"--verbose"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_EQ(result.standardOutput, "");
  // Headless: the standard error is all that shows the failure.
  EXPECT_EQ(result.standardError, reportLine(53, Location::LogOpen));
  EXPECT_TRUE(folderFiles(folder.path()).empty());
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

}  // namespace
}  // namespace qvsum
