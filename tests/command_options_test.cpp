// --help, -h and --version: what the command line must hold for each, the
// files that make them a log's name instead, and a run that answers one.
#include "run/command_options.h"


#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "run/run.h"
#include "support/fake_platform.h"
#include "support/faulty_os.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::WorkingFolder;
using testing::readFile;
using testing::writeFile;

class CommandOptionsTest : public ::testing::Test {
 protected:
  WorkingFolder folder;
  testing::NativeOs os;
};

TEST_F(CommandOptionsTest, OnlyTheOptionAloneIsOne) {
  struct Case {
    std::string tail;
    CommandRequest request;
  };
  for (const Case& c : std::vector<Case>{
           {"--help", CommandRequest::Help},
           {"-h", CommandRequest::Help},
           {"--version", CommandRequest::Version},
           {"  --help", CommandRequest::Help},      // leading blanks go, as from a log name
           {"--help ", CommandRequest::Run},        // blanks at the end belong to a name
           {"--help tosser.log", CommandRequest::Run},
           {"--HELP", CommandRequest::Run},         // options tell letter case apart
           {"-H", CommandRequest::Run},
           {"--Version", CommandRequest::Run},
           {"\t--help", CommandRequest::Run},
           {"--verbose", CommandRequest::Run},      // unknown: a log's name, as always
           {"-", CommandRequest::Run},
           {"", CommandRequest::Run},
       }) {
    EXPECT_EQ(commandRequestFrom(c.tail, os), c.request) << "tail \"" << c.tail << "\"";
  }
}

// A file the name reaches by the program's rule for names, in any letter
// case, folder or file, makes the option the log's name.
TEST_F(CommandOptionsTest, AFileOfTheLogsNameMakesTheOptionTheLog) {
  struct Case {
    const char* tail;
    const char* existing;
    bool asFolder;
  };
  for (const Case& c : {Case{"--help", "--help", false}, Case{"--help", "--HeLp", false},
                        Case{"-h", "-H", true}, Case{"--version", "--VERSION", false},
                        Case{"--version", "--version", true}}) {
    WorkingFolder here;
    if (c.asFolder) {
      ASSERT_TRUE(testing::makeFolder(c.existing));
    } else {
      writeFile(c.existing, "");
    }
    EXPECT_EQ(commandRequestFrom(c.tail, os), CommandRequest::Run) << c.tail << " beside " << c.existing;
  }
  // Another option's file changes nothing.
  writeFile("--help", "");
  EXPECT_EQ(commandRequestFrom("--version", os), CommandRequest::Version);
}

TEST_F(CommandOptionsTest, UsageNamesTheFormTheReportTheExitStatusAndTheManual) {
  std::string usage(usageText());
  EXPECT_TRUE(usage.starts_with("Usage: qvsum [LOG | -]\n")) << usage;
  for (const char* part : {"qvsum.rpt", "standard input", "--help", "--version", "Exit status: 0"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
#ifndef _WIN32  // Windows has no manual pages (win32_help_test.cpp)
  EXPECT_NE(usage.find("man qvsum"), std::string::npos);
#endif
  EXPECT_TRUE(usage.ends_with("\n"));
}

// A terminal, a pager or a mail reader shows a usage line of more than 80
// columns broken in two.
TEST_F(CommandOptionsTest, UsageLinesFitEightyColumns) {
  std::istringstream usage{std::string(usageText())};
  for (std::string line; std::getline(usage, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// The name and version, then the copyright of LICENSE (its year and holder)
// and the licence's name, in the lines other command-line tools give.
TEST_F(CommandOptionsTest, VersionGivesTheCopyrightAndLicenceOfLicenseFile) {
  std::ifstream licenceFile(std::string(QVSUM_SOURCE_DIR) + "/LICENSE");
  std::string licenceName, blank, copyright;
  ASSERT_TRUE(std::getline(licenceFile, licenceName) && std::getline(licenceFile, blank) &&
              std::getline(licenceFile, copyright));
  ASSERT_EQ(licenceName, "MIT License");
  ASSERT_TRUE(copyright.starts_with("Copyright (c) ")) << copyright;
  EXPECT_EQ(versionText(), "QVSUM 1.0\n"
                           "Copyright (C) " + copyright.substr(14) + "\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
}

// The answer is all a run does: no screen, no terminal, no file opened (not
// even the folder for its lock), nothing written.
TEST_F(CommandOptionsTest, ARunAnswersOnStandardOutputAndOpensNothing) {
  writeFile("qvsum.rpt", "earlier\r\n");
  struct Case {
    const char* tail;
    std::string answer;
  };
  for (const Case& c : {Case{"--help", std::string(usageText())}, Case{"-h", std::string(usageText())},
                        Case{"--version", versionText()}}) {
    FaultyOs counted(os);
    testing::TestPlatform test(counted);
    qvsum::Run run(test.platform);
    RunOutcome outcome = run.execute(c.tail);
    EXPECT_EQ(outcome.end, RunEnd::Completed) << c.tail;
    EXPECT_EQ(exitStatusFor(outcome), 0);
    EXPECT_EQ(test.startFacts.standardOutput, c.answer);
    EXPECT_EQ(test.startFacts.standardError, "");
    EXPECT_EQ(run.console(), nullptr);
    EXPECT_EQ(test.terminal.output, "");
    EXPECT_EQ(test.terminal.acquireCount, 0);
    for (OsCall call : counted.history()) {
      EXPECT_TRUE(call == OsCall::PathStatus || call == OsCall::ListDirectory) << static_cast<int>(call);
    }
  }
  EXPECT_EQ(readFile("qvsum.rpt"), "earlier\r\n");
}

// Said on the standard error in the system's words, after the program's
// name, as other command-line tools say it.
TEST_F(CommandOptionsTest, AnAnswerThatCannotBeWrittenEndsInFailureSaidOnStandardError) {
  for (const char* option : {"--help", "--version"}) {
    testing::TestPlatform test(os);
    test.startFacts.standardOutputFailure = diskFullFailure();
    RunOutcome outcome = qvsum::Run(test.platform).execute(option);
    EXPECT_EQ(exitStatusFor(outcome), 1) << option;
    EXPECT_EQ(test.startFacts.standardError, "qvsum: write error: " + failureDescription(diskFullFailure()) + "\n")
        << option;
    EXPECT_EQ(test.terminal.acquireCount, 0);
  }
}

}  // namespace
}  // namespace qvsum
