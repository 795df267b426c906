// How the system's refusals become error numbers: the mapping itself, the
// refusals a root-run test cannot cause for real (through FaultyOs), and the
// ones it can (a full device, a missing folder, a folder named as a file).
#include "textio/os_errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "platform/port.h"
#include "support/fatal_capture.h"
#include "support/faulty_os.h"
#include "support/temp_dir.h"
#include "support/native_os.h"
#include "base/error_numbers.h"
#include "textio/file_table.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::ShortTransfers;
using testing::WorkingFolder;
using testing::fatalErrorOf;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// The tests look at error numbers and not at places, so one location serves every call.
constexpr Location kAt = Location::TossListOpen;

TEST(ErrorNumberFor, MapsEveryErrnoOntoTheNearestCondition) {
  struct Row {
    int errnoValue;
    int number;
  };
  // The last row is a value without an errno name; it checks that an unknown failure gets 75 too,
  // and not 0.
  const std::vector<Row> rows = {
      {ENOENT, 53}, {ENOTDIR, 76}, {ENAMETOOLONG, 76}, {ELOOP, 76},  {EACCES, 75},
      {EPERM, 75},  {EISDIR, 75},  {EROFS, 70},        {ETXTBSY, 70}, {EBUSY, 70},
      {EAGAIN, 70}, {EMFILE, 67},  {ENFILE, 67},       {ENOMEM, 7},   {ENOSPC, 61},
      {EDQUOT, 61}, {EFBIG, 61},   {EIO, 72},          {ENXIO, 68},   {ENODEV, 68},
      {EXDEV, 74},  {EINVAL, 75},  {ESPIPE, 75},       {0x7FFF, 75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.errnoValue);
    // Failures are passed as the negated errno, the form in which the file services return them:
    // -ENOENT gives 53.
    EXPECT_EQ(errorNumberForFailure(-row.errnoValue), row.number);
  }
}

class OsRefusalTest : public ::testing::Test {
 protected:
  WorkingFolder folder;
  testing::NativeOs real;
  // The order of these members matters: os is built on real and files on os, and destruction in
  // reverse takes each away before what it stands on.
  FaultyOs os{real};
  FileTable files{os};
};

TEST_F(OsRefusalTest, MissingFileOrMissingFolder) {
  mkdir("sub", 0777);
  writeFile("plain", "");
  struct Row {
    const char* path;
    int number;
  };
  // POSIX gives ENOENT both for a missing file and for a missing folder on the way to it, so errno
  // alone cannot tell "sub/gone.log" from "nodir/gone.log". The services have to return different
  // failures for the two. "plain" is a file used as a folder, which POSIX reports as ENOTDIR.
  const std::vector<Row> rows = {
      {"gone.log", error::kFileNotFound},      {"sub/gone.log", error::kFileNotFound},
      {"nodir/gone.log", error::kPathNotFound}, {"plain/gone.log", error::kPathNotFound},
      {"/gone.log", error::kFileNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // The way links are treated must not change the number for a path that is not there.
    for (Links links : {Links::FollowAny, Links::OwnOnly}) {
      std::int64_t opened = real.open(row.path, OpenAccess::ReadOnly, false, links);
      ASSERT_LT(opened, 0);
      EXPECT_EQ(errorNumberForFailure(opened), row.number);
    }
    EXPECT_EQ(errorNumberForFailure(real.unlink(row.path)), row.number);
  }
}

// The fault is set up before the FileTable exists, then the action runs against that table. An
// error of 0 means the action must finish without a fatal error.
struct RefusalCase {
  const char* name;
  std::function<void(FaultyOs&)> fault;
  std::function<void(FileTable&)> action;
  int error;
};

// Handle 1 is fixed here, so the actions below must use 1 for their later calls.
void openAs(FileTable& files, OpenMode mode) { files.open(1, "data.txt", mode, kAt); }

std::vector<RefusalCase> refusalCases() {
  // The final true confines the refusal to opens that ask for write access; that is why the same
  // fault lets the Read case below through.
  auto readOnlyFile = [](FaultyOs& os) { os.failFile(OsCall::Open, "data.txt", EACCES, true); };
  auto writeProtected = [](FaultyOs& os) { os.failFile(OsCall::Open, "data.txt", EROFS, true); };
  return {
      {"read-only file opened with Write", readOnlyFile, [](FileTable& f) { openAs(f, OpenMode::Write); },
       error::kAccessDenied},
      {"read-only file opened with Append", readOnlyFile,
       [](FileTable& f) { openAs(f, OpenMode::Append); }, error::kAccessDenied},
      {"read-only file opened with Read", readOnlyFile,
       [](FileTable& f) {
         openAs(f, OpenMode::Read);
         f.readLine(1, kAt);
       },
       0},
      {"read-only file measured: falls back to read access", readOnlyFile,
       [](FileTable& f) {
         openAs(f, OpenMode::Measure);
         // "line" with its CR and LF makes 6 bytes, the content written before each case.
         EXPECT_EQ(f.length(1, kAt), 6u);
       },
       0},
      {"write-protected medium", writeProtected, [](FileTable& f) { openAs(f, OpenMode::Write); },
       error::kWriteProtected},
      {"Measure refused three times gives the last refusal",
       [](FaultyOs& os) {
         os.failFile(OsCall::Open, "data.txt", EACCES, true);  // read-write, then write only
         // The first two tries end in EACCES and the third in EIO, so kMediaError instead of
         // kAccessDenied proves that the last refusal is the one reported.
         os.failCallOf(OsCall::Open, 3, EIO);                   // then read only
       },
       [](FileTable& f) { openAs(f, OpenMode::Measure); }, error::kMediaError},
      {"no handles left", [](FaultyOs& os) { os.failCallOf(OsCall::Open, 1, EMFILE); },
       [](FileTable& f) { openAs(f, OpenMode::Read); }, error::kTooManyFiles},
      {"device error on reading", [](FaultyOs& os) { os.failCallOf(OsCall::Read, 2, EIO); },
       [](FileTable& f) {
         openAs(f, OpenMode::Read);
         f.readLine(1, kAt);
         // The whole file fits in the first system read, so at the latest this call needs a second
         // one, which is the one set to fail.
         f.readLine(1, kAt);
       },
       error::kMediaError},
      {"device error on writing", [](FaultyOs& os) { os.failCallOf(OsCall::Write, 1, EIO); },
       [](FileTable& f) {
         openAs(f, OpenMode::Write);
         f.write(1, "x", kAt);
         // The single byte waits in the table's buffer, so the system write, and with it the
         // error, comes with the close.
         f.close(1, kAt);
       },
       error::kMediaError},
      {"device error on closing", [](FaultyOs& os) { os.failCallOf(OsCall::Close, 1, EIO); },
       [](FileTable& f) {
         openAs(f, OpenMode::Read);
         f.close(1, kAt);
       },
       error::kMediaError},
      {"refused truncation", [](FaultyOs& os) { os.failCallOf(OsCall::Truncate, 1, EROFS); },
       [](FileTable& f) { openAs(f, OpenMode::Write); }, error::kWriteProtected},
      {"refused positioning for Append", [](FaultyOs& os) { os.failCallOf(OsCall::Seek, 1, EIO); },
       [](FileTable& f) { openAs(f, OpenMode::Append); }, error::kMediaError},
      {"refused deletion", [](FaultyOs& os) { os.failCallOf(OsCall::Unlink, 1, EACCES); },
       [](FileTable& f) { removeFile(f.os(), "data.txt", kAt); }, error::kAccessDenied},
  };
}

TEST_F(OsRefusalTest, EachRefusalEndsTheRunWithItsNumber) {
  for (const RefusalCase& c : refusalCases()) {
    SCOPED_TRACE(c.name);
    // Earlier cases may have emptied the file, so each one starts from the same 6 bytes.
    writeFile("data.txt", "line\r\n");
    // A new FaultyOs for each case starts with no faults and no calls counted, so "the third open"
    // means the third of this case.
    FaultyOs faulty(real);
    c.fault(faulty);
    FileTable table(faulty);
    EXPECT_EQ(fatalErrorOf([&] { c.action(table); }), c.error);
    // The cases that expect 0 end without closing their file, so it is closed here while its
    // FaultyOs still exists.
    table.closeAllQuietly();
  }
}

TEST_F(OsRefusalTest, AFullDiskKeepsTheBytesThatFitted) {
  os.setDiskSpace(10);
  files.open(2, "qv.log", OpenMode::Write, kAt);
  files.write(2, "0123456", kAt);
  files.endLine(2, kAt);
  files.write(2, "789abc", kAt);
  // The writes above only fill the buffer, so the full disk is first noticed here. "0123456" and
  // CR LF take 9 of the 10 bytes, which leaves room for the "7" alone.
  EXPECT_EQ(fatalErrorOf([&] { files.close(2, kAt); }), error::kDiskFull);
  EXPECT_EQ(readFile("qv.log"), "0123456\r\n7");
  // The handle must be given up even though its close failed.
  EXPECT_FALSE(files.isOpen(2));
}

TEST_F(OsRefusalTest, ShortTransfersLoseNothing) {
  std::string expected;
  // Ten lines of 8 bytes, ninety of 9 and a hundred of 10 make 1890 bytes, enough to run into
  // short transfers again and again.
  for (int i = 0; i < 200; ++i) expected += "line " + std::to_string(i) + "\r\n";
  for (ShortTransfers mode : {ShortTransfers::OneByte, ShortTransfers::Half}) {
    SCOPED_TRACE(static_cast<int>(mode));
    os.setShortTransfers(mode);
    FileTable table(os, TextFileOptions{4096, 512});
    table.open(1, "short.txt", OpenMode::Write, kAt);
    for (int i = 0; i < 200; ++i) {
      table.write(1, "line " + std::to_string(i), kAt);
      table.endLine(1, kAt);
    }
    table.close(1, kAt);
    os.setShortTransfers(ShortTransfers::None);
    EXPECT_EQ(readFile("short.txt"), expected);

    writeFile("report.rpt", std::string(300, 'r') + "\x1A" + "old");
    os.setShortTransfers(mode);
    table.open(2, "report.rpt", OpenMode::Append, kAt);  // the window is read in pieces
    table.write(2, "new", kAt);
    table.close(2, kAt);
    table.open(1, "short.txt", OpenMode::Read, kAt);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(table.readLine(1, kAt), "line " + std::to_string(i));
    EXPECT_TRUE(table.atEnd(1, kAt));
    table.close(1, kAt);
    os.setShortTransfers(ShortTransfers::None);
    // Append starts at the 0x1A mark, offset 300, and not at the end of the file. "new" covers the
    // mark, the "o" and the "l"; the "d" stays because nothing cuts the file off after the new
    // text, which keeps it at 304 bytes.
    EXPECT_EQ(readFile("report.rpt"), std::string(300, 'r') + "newd");
  }
}

TEST_F(OsRefusalTest, AFullDeviceForReal) {
  if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // The link gives the device an ordinary name in the working folder. /dev/full can be opened, but
  // writing to it fails with ENOSPC, so the error waits for the buffer to be written out in
  // close().
  ASSERT_EQ(symlink("/dev/full", "full.log"), 0);
  FileTable table(real);
  table.open(2, "full.log", OpenMode::Write, kAt);
  table.write(2, "entry", kAt);
  table.endLine(2, kAt);
  EXPECT_EQ(fatalErrorOf([&] { table.close(2, kAt); }), error::kDiskFull);
}

TEST_F(OsRefusalTest, PathsThatCannotBeFilesForReal) {
  mkdir("folder", 0777);
  writeFile("plain", "x");
  FileTable table(real);
  struct Row {
    const char* name;
    OpenMode mode;
    int error;
  };
  // Linux lets a folder be opened for reading and refuses only the read that follows, so the Read
  // row needs the open itself to notice the folder.
  const std::vector<Row> rows = {
      {"nodir/x.log", OpenMode::Read, error::kPathNotFound},
      {"nodir/x.log", OpenMode::Write, error::kPathNotFound},
      {"nodir/x.log", OpenMode::Measure, error::kPathNotFound},
      {"plain/x.log", OpenMode::Write, error::kPathNotFound},
      {"folder", OpenMode::Read, error::kAccessDenied},
      {"folder", OpenMode::Write, error::kAccessDenied},
      {"folder", OpenMode::Append, error::kAccessDenied},
      {"folder", OpenMode::Measure, error::kAccessDenied},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fatalErrorOf([&] { table.open(1, row.name, row.mode, kAt); }), row.error);
    // A refused open must not keep its handle, or the next row could not open 1 again.
    EXPECT_EQ(table.openCount(), 0u);
  }
  // Opening for Write may create a file, but not the folder it would lie in.
  EXPECT_FALSE(fileExists("nodir"));
}

}  // namespace
}  // namespace qvsum
