// The Windows file services: the system's codes as the program's numbers,
// files that another program holds without sharing, names the system reads
// its own way, and the folder lock between runs. Built for Windows only.
#include "platform/port.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/failures.h"
#include "platform/win32_folder_lock.h"
#include "platform/win32_text.h"
#include "support/fatal_capture.h"
#include "support/temp_dir.h"
#include "support/native_os.h"
#include "base/error_numbers.h"
#include "textio/file_table.h"
#include "textio/upper_case.h"

namespace qvsum {
namespace {

using testing::ScopedWorkingDirectory;
using testing::WorkingFolder;
using testing::fatalErrorOf;
using testing::writeFile;

constexpr Location kAt = Location::LogOpen;

std::int64_t failureOf(DWORD code) { return -static_cast<std::int64_t>(code); }

// The system's oldest codes are the program's own table.
TEST(Win32Failures, MapTheSystemsCodesOntoTheProgramsNumbers) {
  struct Row {
    DWORD code;
    int number;
  };
  const std::vector<Row> rows = {
      {1, 75},  {2, 53},  {3, 76},  {4, 67},  {5, 75},  {6, 51},  {7, 241}, {8, 7},   {9, 241},
      {10, 241}, {11, 51}, {12, 51}, {13, 51}, {14, 7},  {15, 68}, {16, 75}, {17, 74}, {18, 53},
      {19, 70}, {20, 68}, {21, 71}, {22, 51}, {23, 72}, {24, 51}, {25, 72}, {26, 72}, {27, 72},
      {28, 27}, {29, 72}, {30, 72}, {31, 57}, {32, 70}, {33, 70}, {39, 61}, {112, 61}, {123, 76},
      {206, 76}, {1117, 72}, {87, 75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(errorNumberForFailure(failureOf(row.code)), row.number);
  }
  EXPECT_TRUE(isMissingFile(failureOf(ERROR_FILE_NOT_FOUND)));
  EXPECT_FALSE(isMissingFile(failureOf(ERROR_PATH_NOT_FOUND)));
  EXPECT_TRUE(isInterruption(failureOf(ERROR_OPERATION_ABORTED)));
  EXPECT_EQ(errorNumberForFailure(diskFullFailure()), error::kDiskFull);
}

class Win32OsTest : public ::testing::Test {
 protected:
  WorkingFolder folder;
  testing::NativeOs os;
  FileTable files{os};
};

TEST_F(Win32OsTest, RefusalsEndTheRunWithTheirNumbers) {
  writeFile("plain.log", "x\r\n");
  testing::makeFolder("logs");
  struct Row {
    const char* name;
    OpenMode mode;
    int number;
  };
  const std::vector<Row> rows = {
      {"gone.log", OpenMode::Read, 53},        {"nodir\\x.log", OpenMode::Read, 76},
      {"nodir/x.log", OpenMode::Write, 76},    {"logs", OpenMode::Read, 75},
      {"plain.log\\x.log", OpenMode::Read, 76},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fatalErrorOf([&] { files.open(1, row.name, row.mode, kAt); }), row.number);
    EXPECT_EQ(files.openCount(), 0u);
  }
}

// Another program has the file open and shares it with no one.
TEST_F(Win32OsTest, AFileHeldWithoutSharingIsASharingViolation) {
  writeFile("held.log", "x\r\n");
  HANDLE held = CreateFileW(L"held.log", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fatalErrorOf([&] { files.open(1, "held.log", OpenMode::Read, kAt); }), error::kWriteProtected);
  EXPECT_EQ(fatalErrorOf([&] { files.open(1, "held.log", OpenMode::Append, kAt); }), error::kWriteProtected);
  CloseHandle(held);
  files.open(1, "held.log", OpenMode::Read, kAt);
  EXPECT_EQ(files.readLine(1, kAt), "x");
  files.close(1, kAt);
}

// Ours are shared: a tosser may go on writing the log while it is read.
TEST_F(Win32OsTest, FilesAreOpenedWithFullSharing) {
  writeFile("shared.log", "x\r\n");
  files.open(1, "shared.log", OpenMode::Read, kAt);
  HANDLE other = CreateFileW(L"shared.log", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  files.close(1, kAt);
}

// The system's own rules: a device name is the device whatever its
// extension, trailing dots and blanks are no part of a name, and case does
// not matter.
TEST_F(Win32OsTest, NamesAreReadByTheSystemsOwnRules) {
  files.open(1, "NUL.LOG", OpenMode::Read, kAt);
  EXPECT_TRUE(files.atEnd(1, kAt));
  files.close(1, kAt);
  EXPECT_FALSE(testing::fileExists("NUL.LOG"));

  writeFile("tosser.log", "line\r\n");
  for (const char* name : {"tosser.log.", "tosser.log ", "TOSSER.LOG", "Tosser.Log. ."}) {
    SCOPED_TRACE(name);
    files.open(1, name, OpenMode::Read, kAt);
    EXPECT_EQ(files.readLine(1, kAt), "line");
    files.close(1, kAt);
  }
}

// Names are code page 437 bytes: an "Ä" (0x8E) reaches the file the system
// lists under that letter, and is listed as that byte again.
TEST_F(Win32OsTest, NamesAreCodePage437) {
  files.open(2, "\x8E" "rger.log", OpenMode::Write, kAt);
  files.write(2, "x", kAt);
  files.close(2, kAt);
  EXPECT_NE(GetFileAttributesW(L"\u00C4rger.log"), INVALID_FILE_ATTRIBUTES);
  std::vector<std::string> names;
  ASSERT_EQ(os.listDirectory(".", names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"\x8E" "rger.log"});
}

// A letter that code page 437 lacks reaches its own file, never the one the
// system's best fit would make of it (O for Ø, z for ž, "..\\" for a
// full-width "../"); where only the look-alike exists the file is missing.
TEST_F(Win32OsTest, NamesOutsideCodePage437ReachTheirOwnFiles) {
  auto make = [](const wchar_t* name, const char* line) {
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    CloseHandle(file);
  };
  testing::makeFolder("sub");
  ScopedWorkingDirectory inSub("sub");
  make(L"\u00D8x.log", "own\r\n");
  make(L"OX.LOG", "look-alike\r\n");
  make(L"zlut.log", "look-alike\r\n");
  make(L"..\\tosser.log", "look-alike\r\n");
  std::string own = toUpperCase(programTextFromWide(L"\u00D8x.log"));
  files.open(1, own, OpenMode::Read, kAt);
  EXPECT_EQ(files.readLine(1, kAt), "own");
  files.close(1, kAt);
  for (const wchar_t* missing : {L"\u017Elu\u0165.log", L"\uFF0E\uFF0E\uFF0Ftosser.log"}) {
    std::string name = toUpperCase(programTextFromWide(missing));
    EXPECT_EQ(fatalErrorOf([&] { files.open(1, name, OpenMode::Read, kAt); }), error::kFileNotFound);
  }
  // New files are made under their own names too, and listed so.
  files.open(2, programTextFromWide(L"\u017Elu\u0165.new"), OpenMode::Write, kAt);
  files.close(2, kAt);
  EXPECT_NE(GetFileAttributesW(L"\u017Elu\u0165.new"), INVALID_FILE_ATTRIBUTES);
  std::vector<std::string> names;
  ASSERT_EQ(os.listDirectory(".", names), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), programTextFromWide(L"\u017Elu\u0165.new")), names.end());
}

// The lock is the folder's, whatever name reaches it, and holds against
// every other thread and process until it is given back.
TEST_F(Win32OsTest, TheFolderLockHoldsAgainstOthersUntilClosed) {
  std::int64_t mine = os.open(".", OpenAccess::ReadOnly, false, Links::FollowAny);
  ASSERT_GE(mine, 0);
  ASSERT_EQ(os.lockExclusive(static_cast<int>(mine), false), 0);
  auto tryFromElsewhere = [&](const std::string& name) {
    int result = 0;
    std::thread other([&] {
      testing::NativeOs otherOs;
      std::int64_t fd = otherOs.open(name, OpenAccess::ReadOnly, false, Links::FollowAny);
      result = fd < 0 ? static_cast<int>(fd) : otherOs.lockExclusive(static_cast<int>(fd), false);
    });
    other.join();
    return result;
  };
  int held = tryFromElsewhere(folder.path());
  EXPECT_TRUE(held < 0 && isHeldElsewhere(held)) << held;
  ASSERT_EQ(os.close(static_cast<int>(mine)), 0);
  EXPECT_EQ(tryFromElsewhere("."), 0);
}

// The lock is where runs in every session meet it (a scheduled task and a
// logged-on user), and every signed-in user may wait for it and hold it,
// whoever made it. Wine has one session and one user: that another one
// meets it is not shown here, only where it is and who may hold it.
TEST_F(Win32OsTest, TheFolderLockIsOneForEverySessionAndEveryUser) {
  std::int64_t mine = os.open(".", OpenAccess::ReadOnly, false, Links::FollowAny);
  ASSERT_GE(mine, 0);
  ASSERT_EQ(os.lockExclusive(static_cast<int>(mine), false), 0);
  HANDLE folder = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(folder, &info));
  CloseHandle(folder);

  HANDLE global = OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, folderLockName(L"Global\\", info).c_str());
  ASSERT_NE(global, nullptr) << GetLastError();
  DWORD waited = 0;
  std::thread([&] { waited = WaitForSingleObject(global, 0); }).join();
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_TIMEOUT));  // it is the one held
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(global, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  ASSERT_TRUE(CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, sid, &sidSize));
  ACCESS_MASK rights = 0;
  for (DWORD index = 0; dacl != nullptr && index < dacl->AceCount; ++index) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (GetAce(dacl, index, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        EqualSid(&ace->SidStart, sid)) {
      rights |= ace->Mask;
    }
  }
  EXPECT_EQ(rights & (SYNCHRONIZE | MUTEX_MODIFY_STATE), static_cast<ACCESS_MASK>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
  LocalFree(descriptor);
  CloseHandle(global);
  ASSERT_EQ(os.close(static_cast<int>(mine)), 0);
}

}  // namespace
}  // namespace qvsum
