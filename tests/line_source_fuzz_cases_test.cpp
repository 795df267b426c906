// Inputs the fuzz targets of the line reading found faults with: a first
// read made ahead that holds more than a batch's read after it, on files
// on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "support/fatal_capture.h"
#include "support/faulty_os.h"
#include "support/temp_dir.h"
#include "support/native_os.h"
#include "base/error_numbers.h"
#include "textio/line_source.h"
#include "textio/text_file.h"

namespace qvsum {
namespace {

using testing::fatalErrorOf;
using testing::FaultyOs;
using testing::OsCall;
using testing::TempDir;
using testing::writeFile;

constexpr Location kAt = Location::LogReadLine;

class LineSourceFuzzCasesTest : public ::testing::Test {
 protected:
  // Opened as the log is, with the usual first read of 128 KiB.
  std::unique_ptr<TextFile> openLog(const std::string& content) {
    std::string path = folder.file("case.log");
    writeFile(path, content);
    return TextFile::open(faulty, 1, path, OpenMode::Read, TextFileOptions{}, kAt, LineEnds::AsFirstLineEnd);
  }

  TempDir folder;
  testing::NativeOs os;
  FaultyOs faulty{os};
};

// The first read already holds more of the line than a line may have: that
// is error 15, whatever a further read would do.
TEST_F(LineSourceFuzzCasesTest, ALineTooLongWithinTheFirstReadIsErrorFifteenBeforeAnotherRead) {
  faulty.failCallOf(OsCall::Read, 2, EIO);
  int error = fatalErrorOf([&] {
    auto log = openLog(std::string(40'000, 'x') + "\rB\r");
    log->readLine(kAt);
  });
  EXPECT_EQ(error, error::kLineTooLong);
}

// Batches of smaller reads than the first read still take every line after
// it: the first batch has room to read beyond what the first read gave.
TEST_F(LineSourceFuzzCasesTest, BatchesOfOneByteReadsAfterAFullFirstReadLoseNoLine) {
  std::string content;
  while (content.size() < kMaxLineLength + 2) content += "a\r";
  content += "b\r";
  std::vector<std::string> lines;
  int error = fatalErrorOf([&] {
    auto log = openLog(content);
    LineSource& source = log->lines(kAt);
    LineBatch batch(1);
    while (source.fill(batch, kAt, kAt)) {
      LineCursor cursor(batch);
      for (std::string_view line : cursor) lines.emplace_back(line);
    }
  });
  EXPECT_EQ(error, 0);
  ASSERT_EQ(lines.size(), content.size() / 2);
  EXPECT_EQ(lines.back(), "b");
}

}  // namespace
}  // namespace qvsum
