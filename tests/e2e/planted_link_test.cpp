// The built program where a symbolic link stands under the name of one of
// the files it writes and reads back. A link that another user owns
// (planted in a folder others can write), anywhere in the chain of links,
// ends the run with error 75 and leaves its target as it was; a dangling
// one makes nothing. A link of the user's own is followed: the file it
// leads to gets what the run writes. (As root, which CI runs as, lchown
// gives a link to another user.)
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

using testing::BinaryResult;
using testing::GeneratedLog;
using testing::TempDir;

constexpr uid_t kOtherUser = 12345;
constexpr const char* kLogName = "tosser.log";
constexpr const char* kCanary = "the target's own bytes\n";

// Own*: the user's own link under the name leads to another user's link,
// which another user put first in a shared sticky folder.
enum class LinkKind { OthersToFile, OthersDangling, Own, OwnToOthersToFile, OwnToOthersDangling };

bool leadsToAFile(LinkKind kind) { return kind != LinkKind::OthersDangling && kind != LinkKind::OwnToOthersDangling; }
bool isChain(LinkKind kind) { return kind == LinkKind::OwnToOthersToFile || kind == LinkKind::OwnToOthersDangling; }

const char* kindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::OthersToFile: return "another user's link to a file";
    case LinkKind::OthersDangling: return "another user's dangling link";
    case LinkKind::Own: return "the user's own link";
    case LinkKind::OwnToOthersToFile: return "the user's own link to another user's link to a file";
    case LinkKind::OwnToOthersDangling: return "the user's own link to another user's dangling link";
  }
  return "?";
}

struct Trial {
  std::string name;  // of the work file the link stands in for
  LinkKind kind;
  std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
  std::unique_ptr<TempDir> elsewhere = std::make_unique<TempDir>();  // where the link leads
  BinaryResult result;

  std::string target() const { return elsewhere->file("target"); }
};

// What the file the run writes under `name` holds once it is written whole.
std::string wholeContent(const std::string& name, const GeneratedLog& log) {
  if (name == "qv.log") return log.tossListFile();
  if (name == "qvs.log") return log.scanListFile();
  if (name == "qv.tmp") return log.sortedTossFile();
  return log.sortedScanFile();
}

void expectLeftAsItWas(const Trial& trial) {
  EXPECT_TRUE(trial.result.exited);
  EXPECT_EQ(trial.result.exitStatus, 75);
  struct stat link;
  ASSERT_EQ(lstat(trial.folder->file(trial.name).c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced";
  if (leadsToAFile(trial.kind)) {
    EXPECT_EQ(testing::readFile(trial.target()), kCanary);
  } else {
    EXPECT_FALSE(testing::fileExists(trial.target())) << "the dangling link's target was made";
  }
}

void expectFollowed(const Trial& trial, const GeneratedLog& log) {
  EXPECT_TRUE(trial.result.exited);
  EXPECT_EQ(trial.result.exitStatus, 0);
  std::string written = testing::readFile(trial.target());
  if (trial.name == "qvsum.rpt") {
    testing::ParsedReport report = testing::parseReport(written);
    EXPECT_EQ(report.problem, "");
    EXPECT_EQ(report.blocks, log.expectedBlocks());
  } else {
    // The run deletes the name, the link, once it is done with it: the
    // file it led to keeps what was written.
    EXPECT_EQ(written, wholeContent(trial.name, log));
    EXPECT_FALSE(testing::fileExists(trial.folder->file(trial.name)));
  }
}

TEST(PlantedLinks, AnotherUsersLinkIsRefusedAndTheUsersOwnIsFollowed) {
  GeneratedLog log = testing::generateLog(61, 300, "K");
  std::vector<std::unique_ptr<Trial>> trials;
  for (const char* name : {"qv.log", "qvs.log", "qv.tmp", "qvs.tmp", "qvsum.rpt"}) {
    for (LinkKind kind : {LinkKind::OthersToFile, LinkKind::OthersDangling, LinkKind::Own,
                          LinkKind::OwnToOthersToFile, LinkKind::OwnToOthersDangling}) {
      Trial& trial = *trials.emplace_back(std::make_unique<Trial>());
      trial.name = name;
      trial.kind = kind;
      testing::writeFile(trial.folder->file(kLogName), log.text());
      if (kind != LinkKind::Own && leadsToAFile(kind)) testing::writeFile(trial.target(), kCanary);
      std::string link = trial.folder->file(name);
      std::string others = link;
      if (isChain(kind)) {
        ASSERT_EQ(chmod(trial.elsewhere->path().c_str(), 01777), 0);
        others = trial.elsewhere->file("shared");
        ASSERT_EQ(symlink(others.c_str(), link.c_str()), 0);
      }
      ASSERT_EQ(symlink(trial.target().c_str(), others.c_str()), 0);
      if (kind != LinkKind::Own && lchown(others.c_str(), kOtherUser, kOtherUser) != 0) {
        GTEST_SKIP() << "a link can be given to another user only as root";
      }
    }
  }
  // Side by side: most of a run is its pauses.
  std::vector<std::thread> runs;
  for (auto& trial : trials) {
    runs.emplace_back([&trial] { trial->result = testing::runBinary(trial->folder->path(), {kLogName}); });
  }
  for (std::thread& run : runs) run.join();

  for (const auto& trial : trials) {
    SCOPED_TRACE(trial->name + " is " + kindName(trial->kind));
    if (trial->kind == LinkKind::Own) {
      expectFollowed(*trial, log);
    } else {
      expectLeftAsItWas(*trial);
    }
  }
}

// The sorted file swapped, in the pause before it is read back, for
// another user's link to a file of the runner's (as that user can in a
// folder others may write to): the run ends with 75 and none of that
// file's lines reach the report. A swap that came only after the read-back
// (a slow machine) proves nothing and is made again.
TEST(PlantedLinks, AnotherUsersLinkSwappedInForASortedFileIsNotReadBack) {
  GeneratedLog log = testing::generateLog(62, 300, "R");
  std::string secretLines;
  for (int i = 0; i < 1000; ++i) secretLines += "Private line\r\n";
  for (const char* name : {"qv.tmp", "qvs.tmp"}) {
    SCOPED_TRACE(name);
    const std::string sorted = std::string(name) == "qv.tmp" ? log.sortedTossFile() : log.sortedScanFile();
    bool refused = false;
    for (int attempt = 0; attempt < 3 && !refused; ++attempt) {
      TempDir folder;
      TempDir elsewhere;
      testing::writeFile(folder.file(kLogName), log.text());
      std::string secret = elsewhere.file("private");
      testing::writeFile(secret, secretLines);
      std::string planted = folder.file("planted");
      ASSERT_EQ(symlink(secret.c_str(), planted.c_str()), 0);
      if (lchown(planted.c_str(), kOtherUser, kOtherUser) != 0) {
        GTEST_SKIP() << "a link can be given to another user only as root";
      }
      testing::StartedBinary run(folder.path(), {kLogName});
      bool written = testing::waitForSize(folder.file(name), sorted.size(), std::chrono::seconds(60));
      if (written) {
        ASSERT_EQ(rename(planted.c_str(), folder.file(name).c_str()), 0);
      }
      BinaryResult result = run.wait();
      ASSERT_TRUE(written) << "the sorted file was never written whole";
      ASSERT_TRUE(result.exited);
      std::string report = testing::folderFiles(folder.path())["qvsum.rpt"];
      EXPECT_EQ(report.find("Private line"), std::string::npos) << "read back through the link";
      EXPECT_EQ(testing::readFile(secret), secretLines);
      refused = result.exitStatus == 75;
      if (!refused) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(testing::parseReport(report).blocks, log.expectedBlocks());
      }
    }
    EXPECT_TRUE(refused) << "the swap never came before the read-back";
  }
}

}  // namespace
}  // namespace qvsum
