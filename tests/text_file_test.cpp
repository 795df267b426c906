// Opening, writing, appending, measuring and the mode rules of text files,
// on real files in a temporary folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/native_os.h"
#include "support/fatal_capture.h"
#include "support/forwarding_os.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"
#include "textio/file_table.h"

namespace qvsum {
namespace {

using testing::WorkingFolder;
using testing::fatalErrorOf;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// The tests compare error numbers and file contents, not places, so one fixed location serves
// every call.
constexpr Location kAt = Location::ReportOpen;

class TextFileTest : public ::testing::Test {
 protected:
  // Gives the fatal error number the open ends with, or 0 when it succeeds. After a 0 the number
  // stays open, so a caller that wants to use it again must close it first.
  int openError(int number, std::string_view name, OpenMode mode) {
    return fatalErrorOf([&] { files.open(number, name, mode, kAt); });
  }

  // The order of these three members matters: the table is built on the system below it, and
  // destruction runs backwards, so the table goes first and the folder last.
  WorkingFolder folder;
  testing::NativeOs os;
  FileTable files{os};
};

TEST_F(TextFileTest, WriteLeavesOnlyWhatWasWritten) {
  // The old content is far longer than the new, so any byte that opening for writing failed to
  // drop would show at the end.
  writeFile("out.txt", std::string(100'000, 'o'));
  files.open(1, "out.txt", OpenMode::Write, kAt);
  files.write(1, "AB", kAt);
  // The explicit length of 3 is needed because the text starts with a zero byte, where a plain
  // literal would end.
  files.write(1, std::string_view("\0\n\x1A", 3), kAt);  // bytes go as they are
  files.endLine(1, kAt);
  files.endLine(1, kAt);
  files.close(1, kAt);
  // Nine bytes: AB, the three raw bytes, then two line ends of two bytes each. The lone \n inside
  // the text gets no \r.
  EXPECT_EQ(readFile("out.txt"), std::string("AB\0\n\x1A\r\n\r\n", 9));  // no 0x1A added
}

TEST_F(TextFileTest, ColumnCountsBytesSinceTheLineEnd) {
  files.open(1, "out.txt", OpenMode::Write, kAt);
  EXPECT_EQ(files.column(1, kAt), 0);
  files.write(1, "", kAt);
  EXPECT_EQ(files.column(1, kAt), 0);
  // A tab counts as one byte and does not jump to a tab stop: three bytes here and two in the next
  // write make column 5.
  files.write(1, "a\tb", kAt);
  files.write(1, "cd", kAt);
  EXPECT_EQ(files.column(1, kAt), 5);
  files.endLine(1, kAt);
  EXPECT_EQ(files.column(1, kAt), 0);
  files.write(1, "", kAt);
  files.close(1, kAt);
  EXPECT_EQ(readFile("out.txt"), "a\tbcd\r\n");
}

TEST_F(TextFileTest, WritesLongerThanTheBufferKeepTheirOrder) {
  // With a buffer of 8 bytes the items fall on both sides of its size: "abc" and "q" fit, those of
  // 12 to 17 bytes do not. Text still held back must go out before a long item that follows it.
  FileTable small(os, TextFileOptions{128 * 1024, 8});
  small.open(1, "out.txt", OpenMode::Write, kAt);
  std::string expected;
  for (std::string_view item : {"abc", "defghijklmnop", "q", "", "rstuvwx", "yz0123456789", "0123456789abcdef",
                                "0123456789abcdefg", "ab"}) {
    small.write(1, item, kAt);
    small.endLine(1, kAt);
    expected += std::string(item) + "\r\n";
  }
  // Asked while the file is still open, so bytes not yet handed to the system have to be counted:
  // 71 bytes of text and nine line ends make 89.
  EXPECT_EQ(small.length(1, kAt), expected.size());  // the system's size includes it all
  small.close(1, kAt);
  EXPECT_EQ(readFile("out.txt"), expected);
}

// Measuring is the mode that makes a missing file; reading one fails instead and leaves the folder
// as it was.
TEST_F(TextFileTest, MeasureCreatesAMissingFileEmpty) {
  files.open(1, "list.log", OpenMode::Measure, kAt);
  EXPECT_EQ(files.length(1, kAt), 0u);
  files.close(1, kAt);
  EXPECT_TRUE(fileExists("list.log"));
  EXPECT_EQ(readFile("list.log"), "");
}

TEST_F(TextFileTest, LengthCountsEveryByte) {
  // Five bytes, although the text ends at the first 0x1A: the length is the file's size, not that
  // of its readable part.
  writeFile("list.log", "A\r\n\x1A\x1A");
  files.open(1, "list.log", OpenMode::Measure, kAt);
  EXPECT_EQ(files.length(1, kAt), 5u);
  files.close(1, kAt);
  files.open(1, "list.log", OpenMode::Read, kAt);
  EXPECT_EQ(files.length(1, kAt), 5u);
  EXPECT_EQ(files.readLine(1, kAt), "A");  // the position did not move
}

TEST_F(TextFileTest, ReadingAMissingFileFails) {
  EXPECT_EQ(openError(1, "missing.log", OpenMode::Read), error::kFileNotFound);
  EXPECT_FALSE(fileExists("missing.log"));
}

struct AppendCase {
  const char* name;
  std::optional<std::string> before;  // none: the file does not exist
  std::string after;                  // once "NEW" is written and the line ended
};

// The search covers the last 256 bytes only. Writing starts on the first 0x1A found there, or at
// the end if there is none, and cuts nothing off: "NEW" and its line end replace five bytes, the
// 0x1A and the four after it, so "0123456789" behind it leaves "456789". The literals are split
// after \x1A where a hex digit follows, since the escape would swallow it.
std::vector<AppendCase> appendCases() {
  std::string t251(251, 't');
  // 300 bytes with the 0x1A at offset 10; the last 256 begin at offset 44, so it is not found.
  std::string head300 = std::string(10, 'h') + "\x1A" + std::string(289, 't');
  // 1 + 4 + 251 = 256 bytes, so the 0x1A is the first byte searched. The five bytes written cover
  // it and "tttt", which leaves t251.
  std::string exactly256 = std::string(1, '\x1A') + "tttt" + t251;
  // One byte longer, 257 in all, which puts the 0x1A just outside the search.
  std::string justOutside = std::string(1, '\x1A') + std::string(256, 't');
  std::string tail(300, 't');
  return {
      {"a missing file is created", std::nullopt, "NEW\r\n"},
      {"an empty file", "", "NEW\r\n"},
      {"ending in 0x1A: the text replaces it", "A\r\n\x1A", "A\r\nNEW\r\n"},
      {"0x1A before the last 256 bytes: the text goes at the end", head300, head300 + "NEW\r\n"},
      {"0x1A as the first of exactly 256 bytes", exactly256, std::string("NEW\r\n") + t251},
      {"0x1A just before the last 256 bytes", justOutside, justOutside + "NEW\r\n"},
      {"0x1A just outside and another inside", exactly256 + "\x1A", exactly256 + "NEW\r\n"},
      {"0x1A followed by bytes: they are overwritten, the rest remains",
       "A\r\n\x1A" "0123456789", "A\r\nNEW\r\n456789"},
      {"0x1A followed by fewer bytes than written", "A\r\n\x1A" "01", "A\r\nNEW\r\n"},
      {"the first of two 0x1A wins", tail + "\x1A" "ab\x1A" "cdefgh", tail + "NEW\r\ndefgh"},
      {"last line without terminator is continued", "A\r\nB", "A\r\nBNEW\r\n"},
  };
}

TEST_F(TextFileTest, AppendStartsAtTheFirst0x1AOfTheLast256Bytes) {
  for (const AppendCase& c : appendCases()) {
    SCOPED_TRACE(c.name);
    // Each case starts without the report of the one before; the case with no earlier content
    // depends on it.
    std::remove("report.rpt");
    if (c.before) writeFile("report.rpt", *c.before);
    files.open(2, "report.rpt", OpenMode::Append, kAt);
    EXPECT_EQ(files.column(2, kAt), 0);  // whatever the file already holds
    files.write(2, "NEW", kAt);
    EXPECT_EQ(files.column(2, kAt), 3);
    files.endLine(2, kAt);
    files.close(2, kAt);
    EXPECT_EQ(readFile("report.rpt"), c.after);
  }
}

TEST_F(TextFileTest, ANumberOpensOneFileAtATime) {
  files.open(1, "a.txt", OpenMode::Write, kAt);
  // The refusal has to come before the file is made: opening for writing would otherwise leave an
  // empty b.txt behind.
  EXPECT_EQ(openError(1, "b.txt", OpenMode::Write), error::kFileAlreadyOpen);
  EXPECT_FALSE(fileExists("b.txt"));
  files.close(1, kAt);
  files.open(1, "b.txt", OpenMode::Write, kAt);  // free again
  EXPECT_TRUE(files.isOpen(1));
}

TEST_F(TextFileTest, NamesWithWildcardsOrNothingAreRefused) {
  for (std::string_view name : {"", "*", "?", "qv*.log", "qv.?og"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(openError(1, name, OpenMode::Write), error::kBadFileName);
  }
  files.open(1, "a.txt", OpenMode::Write, kAt);
  EXPECT_EQ(openError(1, "*", OpenMode::Write), error::kBadFileName);  // the name is checked first
  // A refused open takes no place in the table; only a.txt counts.
  EXPECT_EQ(files.openCount(), 1u);
}

TEST_F(TextFileTest, CloseOfANumberNotOpenDoesNothing) {
  files.open(1, "a.txt", OpenMode::Write, kAt);
  files.write(1, "kept", kAt);
  // Closing a number that is not open must neither fail nor touch the file open under another one.
  files.close(2, kAt);
  files.close(2, kAt);
  EXPECT_TRUE(files.isOpen(1));
  files.close(1, kAt);
  files.close(1, kAt);
  EXPECT_EQ(readFile("a.txt"), "kept");
}

using FileAction = std::function<void(FileTable&)>;

struct ActionCase {
  const char* name;
  FileAction action;
};

// Every action works on number 1, so a test decides what it meets by what it opens there, or by
// leaving it closed.
std::vector<ActionCase> everyFileOperation() {
  return {
      {"readLine", [](FileTable& f) { f.readLine(1, kAt); }},
      {"atEnd", [](FileTable& f) { f.atEnd(1, kAt); }},
      {"length", [](FileTable& f) { f.length(1, kAt); }},
      {"write", [](FileTable& f) { f.write(1, "x", kAt); }},
      {"endLine", [](FileTable& f) { f.endLine(1, kAt); }},
      {"column", [](FileTable& f) { f.column(1, kAt); }},
  };
}

TEST_F(TextFileTest, EveryOperationOnANumberNotOpenFails) {
  // Another number is open, so the failures below depend on the number asked for and not on an
  // empty table.
  files.open(2, "other.txt", OpenMode::Write, kAt);
  for (const ActionCase& c : everyFileOperation()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fatalErrorOf([&] { c.action(files); }), error::kFileNotOpen);
  }
}

struct ModeCase {
  OpenMode mode;
  std::vector<const char*> refused;  // operations that fail with 54
  std::vector<const char*> allowed;
};

TEST_F(TextFileTest, OperationsThatDoNotFitTheModeFail) {
  const std::vector<ModeCase> modes = {
      {OpenMode::Read, {"write", "endLine"}, {"atEnd", "readLine", "length"}},
      {OpenMode::Write, {"readLine", "atEnd"}, {"write", "endLine", "column", "length"}},
      {OpenMode::Append, {"readLine", "atEnd"}, {"write", "endLine", "column", "length"}},
      {OpenMode::Measure, {"readLine", "atEnd", "write", "endLine"}, {"length"}},
  };
  std::vector<ActionCase> operations = everyFileOperation();
  // Looks an operation up by its text. An unknown name is reported as a test failure and answered
  // with an action that does nothing, so the loop can go on; it is wrapped in FileAction because
  // both returns must have the same type.
  auto find = [&](std::string_view name) {
    for (const ActionCase& c : operations) {
      if (name == c.name) return c.action;
    }
    ADD_FAILURE() << "no operation " << name;
    return FileAction([](FileTable&) {});
  };
  for (const ModeCase& c : modes) {
    // Written afresh for each mode, as the write and append rounds change the file.
    writeFile("file.txt", "line\r\n");
    files.open(1, "file.txt", c.mode, kAt);
    // The refused operations run first on the same open file, so the allowed ones also show that a
    // refusal leaves it usable.
    for (const char* name : c.refused) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fatalErrorOf([&] { find(name)(files); }), error::kBadFileMode);
    }
    for (const char* name : c.allowed) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fatalErrorOf([&] { find(name)(files); }), 0);
    }
    files.close(1, kAt);
  }
}

// An openError of 0 means that the device opens.
struct DeviceCase {
  const char* name;
  OpenMode mode;
  int openError;
};

// Device names match in any mix of case. The COM ports time out for reading and writing, but
// appending and measuring are refused for their mode, so the mode is judged before the port is
// tried.
TEST_F(TextFileTest, ReservedDeviceNamesNeverReachTheDisk) {
  const std::vector<DeviceCase> cases = {
      {"kYbD:", OpenMode::Read, 0},
      {"SCRN:", OpenMode::Read, error::kBadFileMode},
      {"null:", OpenMode::Read, error::kBadFileMode},
      {"Cons:", OpenMode::Read, error::kBadFileMode},
      {"LPT3:", OpenMode::Read, error::kBadFileMode},
      {"com1:", OpenMode::Read, error::kDeviceTimeout},
      {"COM4:", OpenMode::Write, error::kDeviceTimeout},
      {"NULL:", OpenMode::Append, error::kBadFileMode},
      {"NULL:", OpenMode::Measure, error::kBadFileMode},
      {"KYBD:", OpenMode::Append, error::kBadFileMode},
      {"KYBD:", OpenMode::Measure, error::kBadFileMode},
      {"COM2:", OpenMode::Append, error::kBadFileMode},
      {"com3:", OpenMode::Measure, error::kBadFileMode},
      {"LPT1:", OpenMode::Write, 0},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(openError(1, c.name, c.mode), c.openError);
    // Frees number 1 after the cases that opened; after a failed open it does nothing.
    files.close(1, kAt);
  }
  // Writing, appending or measuring would have created a file had a name been taken for an
  // ordinary one.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no file was made";
}

// The mode fits, yet both reading calls fail with the wrong-mode error: the refusal comes at the
// first use, not at the open.
TEST_F(TextFileTest, TheKeyboardOpensButCannotBeRead) {
  files.open(1, "kYbD:", OpenMode::Read, kAt);
  EXPECT_EQ(fatalErrorOf([&] { files.atEnd(1, kAt); }), error::kBadFileMode);
  EXPECT_EQ(fatalErrorOf([&] { files.readLine(1, kAt); }), error::kBadFileMode);
}

TEST_F(TextFileTest, AnOutputDeviceTakesTextAndKeepsNothing) {
  files.open(1, "scrn:", OpenMode::Write, kAt);
  files.write(1, "shown nowhere", kAt);
  // The column is kept for a device as for a file: "shown nowhere" is 13 bytes.
  EXPECT_EQ(files.column(1, kAt), 13);
  files.endLine(1, kAt);
  files.close(1, kAt);
  // Both spellings are looked for, since file names may be case-sensitive.
  EXPECT_FALSE(fileExists("scrn:"));
  EXPECT_FALSE(fileExists("SCRN:"));
}

TEST_F(TextFileTest, ANameThatOnlyLooksLikeADeviceIsAFile) {
  // Without the colon it is an ordinary name, so reading it fails as for a missing file, where
  // "KYBD:" would open.
  EXPECT_EQ(openError(1, "KYBD", OpenMode::Read), error::kFileNotFound);
#ifndef _WIN32  // Windows itself takes NUL with any extension for its null device
  files.open(1, "nul.txt", OpenMode::Write, kAt);
  files.write(1, "x", kAt);
  files.close(1, kAt);
  EXPECT_EQ(readFile("nul.txt"), "x");
#endif
}

// The standard input's double hands over POSIX descriptors (a pipe, a folder).
#ifndef _WIN32
// The standard input is a pipe the test fills, or any descriptor it
// chooses; counts how often it is asked for.
class StandardInputOs final : public testing::ForwardingOs {
 public:
  explicit StandardInputOs(Os& next) : ForwardingOs(next) {}
  ~StandardInputOs() override {
    if (given >= 0) ::close(given);
  }
  // Fills the pipe and closes its writing end, so a reader meets the end of input after these
  // bytes instead of waiting. Nobody reads yet, so the bytes must fit in the pipe's own buffer or
  // the write would block.
  void holdInPipe(std::string_view bytes) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    given = ends[0];
  }
  std::int64_t openStandardInput() override {
    ++opened;
    // Hands out a duplicate, so closing it leaves `given` open for the destructor. With nothing
    // given it answers as a closed standard input does, with a negative error code.
    return given >= 0 ? ::dup(given) : -EBADF;
  }

  int given = -1;
  int opened = 0;
};

class StandardInputTest : public TextFileTest {
 protected:
  StandardInputOs input{os};
  // This table goes through the double; the inherited `files` still uses the system directly.
  FileTable inputFiles{input};
};

TEST_F(StandardInputTest, DashReadsTheStandardInputWhereNoFileHasThatName) {
  input.holdInPipe("one\r\ntwo\r\n\x1A" "after");
  TextFile& log = inputFiles.open(1, "-", OpenMode::Read, kAt);
  EXPECT_EQ(log.readLine(kAt), "one");
  EXPECT_EQ(log.readLine(kAt), "two");
  EXPECT_TRUE(log.atEnd(kAt));  // 0x1A ends it, as in a file
  inputFiles.close(1, kAt);
  EXPECT_EQ(input.opened, 1);
}

TEST_F(StandardInputTest, ADashThatExistsIsTheFile) {
  input.holdInPipe("from the pipe\r\n");
  // With both at hand the file wins, and the count at the end shows that the standard input was
  // not even asked for.
  writeFile("-", "from the file\r\n");
  EXPECT_EQ(inputFiles.open(1, "-", OpenMode::Read, kAt).readLine(kAt), "from the file");
  inputFiles.close(1, kAt);
  // Only a log is read from the standard input: a file written is a file.
  std::filesystem::remove("-");
  inputFiles.open(2, "-", OpenMode::Write, kAt).write("x", kAt);
  inputFiles.close(2, kAt);
  EXPECT_EQ(readFile("-"), "x");
  EXPECT_EQ(input.opened, 0);
}

TEST_F(StandardInputTest, AStandardInputThatCannotBeReadFailsLikeAFile) {
  // Nothing was put into `given` yet, so the double reports a bad descriptor.
  EXPECT_EQ(fatalErrorOf([&] { inputFiles.open(1, "-", OpenMode::Read, kAt); }), error::kAccessDenied)
      << "closed";
  // The system opens a folder for reading without complaint and fails only when it is read, yet
  // the error is expected from the open itself.
  input.given = ::open(".", O_RDONLY);  // a folder
  EXPECT_EQ(fatalErrorOf([&] { inputFiles.open(2, "-", OpenMode::Read, kAt); }), error::kAccessDenied)
      << "a folder";
  // Neither failure leaves its number taken.
  EXPECT_EQ(inputFiles.openCount(), 0u);
}
#endif

}  // namespace
}  // namespace qvsum
