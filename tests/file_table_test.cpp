// Closing every file of a run, and deleting files by name.
#include "textio/file_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/native_os.h"
#include "support/fatal_capture.h"
#include "support/faulty_os.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::WorkingFolder;
using testing::fatalErrorOf;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

constexpr Location kAt = Location::ListRemoveEmpty;

// The members are built in the order declared, so real exists before os is made from it; each test
// then makes its own table on top of os.
class FileTableTest : public ::testing::Test {
 protected:
  // Opening in the order 3, 1, 2 makes number 2 the newest, so closing newest first (2, 1, 3)
  // differs from going up or down through the numbers.
  void openThree(FileTable& table) {
    table.open(3, "third.txt", OpenMode::Write, kAt);
    table.open(1, "first.txt", OpenMode::Write, kAt);
    table.open(2, "second.txt", OpenMode::Write, kAt);
    for (int number : {1, 2, 3}) table.write(number, "file " + std::to_string(number), kAt);
  }

  WorkingFolder folder;
  testing::NativeOs real;
  FaultyOs os{real};
};

TEST_F(FileTableTest, CloseAllClosesTheNewestFirst) {
  FileTable table(os);
  openThree(table);
  // No file has been closed yet, so the first Close call is the one closeAll makes for the newest
  // file.
  os.failCallOf(OsCall::Close, 1, testing::systemCodeFor(error::kMediaError));
  EXPECT_EQ(fatalErrorOf([&] { table.closeAll(kAt); }), error::kMediaError);
  // The failure on the newest (number 2) stopped the closing there.
  EXPECT_FALSE(table.isOpen(2));
  EXPECT_TRUE(table.isOpen(1));
  EXPECT_TRUE(table.isOpen(3));
  // The refusal covers one call only, so a second closeAll can finish with the two files still
  // open.
  table.closeAll(kAt);
  EXPECT_EQ(table.openCount(), 0u);
  EXPECT_EQ(readFile("first.txt"), "file 1");
  EXPECT_EQ(readFile("second.txt"), "file 2");  // flushed before its close failed
  EXPECT_EQ(readFile("third.txt"), "file 3");
}

TEST_F(FileTableTest, ClosingAtTheEndOfARunKeepsEveryFilesText) {
  FileTable table(os);
  openThree(table);
  // The rule is set after the texts were handed over and still catches one, because such short
  // texts are held back until their file is closed.
  os.failCallOf(OsCall::Write, 1, testing::systemCodeFor(error::kDiskFull));  // the newest file's output is refused
  table.closeAllQuietly();
  EXPECT_EQ(table.openCount(), 0u);
  EXPECT_EQ(readFile("second.txt"), "");
  EXPECT_EQ(readFile("first.txt"), "file 1");
  EXPECT_EQ(readFile("third.txt"), "file 3");
}

TEST_F(FileTableTest, RemoveFileDeletesByName) {
  writeFile("qv.log", "x");
  removeFile(os, "qv.log", kAt);
  EXPECT_FALSE(fileExists("qv.log"));
  std::filesystem::create_directory("sub");
  writeFile("sub/qv.tmp", "x");
  removeFile(os, "sub/qv.tmp", kAt);
  EXPECT_FALSE(fileExists("sub/qv.tmp"));
}

TEST_F(FileTableTest, RemoveFileRefusals) {
  std::filesystem::create_directory("folder");
  struct Row {
    const char* name;
    int error;
  };
  // A missing file and a missing folder on the way to it give different errors.
  for (const Row& row : {Row{"", error::kBadArgument}, Row{"gone.log", error::kFileNotFound},
                         Row{"nodir/gone.log", error::kPathNotFound},
                         Row{"folder", error::kAccessDenied}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fatalErrorOf([&] { removeFile(os, row.name, kAt); }), row.error);
  }
  // An empty folder is something a general remove call could delete, so its survival is checked as
  // well as the error.
  EXPECT_TRUE(fileExists("folder"));
}

}  // namespace
}  // namespace qvsum
