// Names matched without regard to letter case on a file system that tells
// case apart, alike for opening and deleting.
#include "textio/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/native_os.h"
#include "support/temp_dir.h"
#include "textio/file_table.h"
#include "textio/upper_case.h"

namespace qvsum {
namespace {

using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

constexpr Location kAt = Location::LogOpen;

class FileNamesTest : public ::testing::Test {
 protected:
  std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  WorkingFolder folder;
  testing::NativeOs os;
  FileTable files{os};
};

TEST_F(FileNamesTest, AnUpperCaseNameReachesALowerCaseFile) {
  writeFile("tosser.log", "line\r\n");
  files.open(1, "TOSSER.LOG", OpenMode::Read, kAt);
  EXPECT_EQ(files.readLine(1, kAt), "line");
  files.close(1, kAt);

  files.open(2, "Tosser.Log", OpenMode::Append, kAt);
  files.write(2, "more", kAt);
  files.close(2, kAt);
  EXPECT_EQ(readFile("tosser.log"), "line\r\nmore");
  EXPECT_EQ(namesIn("."), std::set<std::string>{"tosser.log"});

  removeFile(os, "TOSSER.LOG", kAt);
  EXPECT_TRUE(namesIn(".").empty());
}

TEST_F(FileNamesTest, EachFolderOfThePathIsMatchedToo) {
  mkdir("logs", 0777);
  mkdir("logs/old", 0777);
  writeFile("logs/old/tosser.log", "deep\r\n");
  files.open(1, "LOGS/Old/TOSSER.LOG", OpenMode::Read, kAt);
  EXPECT_EQ(files.readLine(1, kAt), "deep");
  files.close(1, kAt);
  // An absolute log name comes in upper case from the command line.
  EXPECT_EQ(resolveFileName(os, toUpperCase(folder.path() + "/logs/old/tosser.log")),
            folder.path() + "/logs/old/tosser.log");
  removeFile(os, "Logs/OLD/Tosser.LOG", kAt);
  EXPECT_FALSE(fileExists("logs/old/tosser.log"));
}

TEST_F(FileNamesTest, ANewFileIsCreatedUnderTheNameAsGiven) {
  mkdir("out", 0777);
  files.open(1, "OUT/New.Txt", OpenMode::Write, kAt);
  files.close(1, kAt);
  EXPECT_EQ(namesIn("out"), std::set<std::string>{"New.Txt"});
  files.open(1, "new.txt", OpenMode::Write, kAt);
  files.write(1, "x", kAt);
  files.close(1, kAt);
  EXPECT_EQ(readFile("out/New.Txt"), "");
  EXPECT_EQ(readFile("new.txt"), "x");  // in the current folder, a file of its own
}

TEST_F(FileNamesTest, TheNameAsGivenWinsThenTheFirstInByteOrder) {
  writeFile("a.txt", "lower");
  writeFile("A.TXT", "upper");
  writeFile("A.txt", "mixed");
  EXPECT_EQ(resolveFileName(os, "a.txt"), "a.txt");
  EXPECT_EQ(resolveFileName(os, "A.TXT"), "A.TXT");
  EXPECT_EQ(resolveFileName(os, "a.TXT"), "A.TXT");  // 'A' < 'a', 'T' < 't'
}

TEST_F(FileNamesTest, FoldingUsesTheProgramsUpperCaseTable) {
  writeFile("m\x84rz.log", "x");  // a umlaut, code page 437
  EXPECT_EQ(resolveFileName(os, "M\x8ERZ.LOG"), "m\x84rz.log");
  EXPECT_EQ(resolveFileName(os, "M\xC4RZ.LOG"), "M\xC4RZ.LOG");  // no other byte folds onto it
}

}  // namespace
}  // namespace qvsum
