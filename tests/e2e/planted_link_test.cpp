// The built program where a symbolic link stands under the name of one of
// the files it writes. A link that another user owns (planted in a folder
// others can write) ends the run with error 75 and leaves its target as it
// was; a dangling one makes nothing. A link of the user's own is followed:
// the file it leads to gets what the run writes. (As root, which CI runs
// as, lchown gives a link to another user.)
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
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

enum class LinkKind { OthersToFile, OthersDangling, Own };

const char* kindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::OthersToFile: return "another user's link to a file";
    case LinkKind::OthersDangling: return "another user's dangling link";
    case LinkKind::Own: return "the user's own link";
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
  if (trial.kind == LinkKind::OthersToFile) {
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
    for (LinkKind kind : {LinkKind::OthersToFile, LinkKind::OthersDangling, LinkKind::Own}) {
      Trial& trial = *trials.emplace_back(std::make_unique<Trial>());
      trial.name = name;
      trial.kind = kind;
      testing::writeFile(trial.folder->file(kLogName), log.text());
      if (kind == LinkKind::OthersToFile) testing::writeFile(trial.target(), kCanary);
      std::string link = trial.folder->file(name);
      ASSERT_EQ(symlink(trial.target().c_str(), link.c_str()), 0);
      if (kind != LinkKind::Own && lchown(link.c_str(), kOtherUser, kOtherUser) != 0) {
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

}  // namespace
}  // namespace qvsum
