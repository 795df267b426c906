/*
 * Reads and makes failures, which travel as negated Windows error codes in a signed 64-bit number,
 * so that code 2 is carried as -2. The predicates and both readers of a failure first turn it back
 * into the system's code. Two tables link those codes with the program's own error numbers. The
 * way in gathers many codes under one number and the way out picks one code for it, so a round
 * trip may change the code.
 */
#include <windows.h>

#include "platform/failures.h"
#include "base/error_numbers.h"

namespace qvsum {
namespace {

// Expects a negated code: -2 gives 2. A positive value, such as a byte count, would wrap to a huge
// code.
DWORD codeOf(std::int64_t failure) { return static_cast<DWORD>(-failure); }

}  // namespace

// Win32Os makes a call that an end request cut short (CancelSynchronousIo)
// fail so.
bool isInterruption(std::int64_t failure) { return codeOf(failure) == ERROR_OPERATION_ABORTED; }

// A missing folder on the way to the file is ERROR_PATH_NOT_FOUND, which does not count here.
bool isMissingFile(std::int64_t failure) { return codeOf(failure) == ERROR_FILE_NOT_FOUND; }

// takeFolderLock gives this code when another run holds the mutex and it was told not to wait.
bool isHeldElsewhere(std::int64_t failure) { return codeOf(failure) == ERROR_LOCK_VIOLATION; }

// For a write that succeeds yet takes no bytes, where GetLastError has nothing to tell; writeAll
// uses it so.
std::int64_t diskFullFailure() { return -static_cast<std::int64_t>(ERROR_HANDLE_DISK_FULL); }

// Codes 1 to 39 are the system's oldest, the ones the program's error
// numbers were made for; later codes go to the nearest of them.
int errorNumberForFailure(std::int64_t failure) {
  switch (codeOf(failure)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES: return error::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH: return error::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return error::kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_QUOTA: return error::kOutOfMemory;
    case ERROR_ARENA_TRASHED:
    case ERROR_INVALID_BLOCK:
    case ERROR_BAD_ENVIRONMENT: return error::kMemoryDamaged;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST: return error::kDeviceUnavailable;
    case ERROR_NOT_SAME_DEVICE: return error::kNotSameDevice;
    // A folder lock held elsewhere (33) lands here, and failureForErrorNumber turns the number
    // into 19, so isHeldElsewhere must be asked of the original failure.
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return error::kWriteProtected;
    case ERROR_NOT_READY: return error::kDriveNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_NOT_DOS_DISK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE: return error::kMediaError;
    case ERROR_OUT_OF_PAPER: return error::kPrinterOutOfPaper;
    case ERROR_GEN_FAILURE: return error::kGeneralFailure;
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_ACCESS:
    case ERROR_INVALID_DATA:
    case ERROR_BAD_COMMAND:
    case ERROR_BAD_LENGTH: return error::kBadFileNumber;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return error::kDiskFull;
    default: return error::kAccessDenied;  // invalid function, access denied, the rest
  }
}

// In English, as the program's other texts, where the system has it.
std::int64_t failureForErrorNumber(int errorNumber) {
  // Stays 0 for a number outside the table, and the result is then 0, which is no negative
  // failure.
  DWORD code = 0;
  switch (errorNumber) {
    case error::kFileNotFound: code = ERROR_FILE_NOT_FOUND; break;
    case error::kPathNotFound: code = ERROR_PATH_NOT_FOUND; break;
    case error::kAccessDenied: code = ERROR_ACCESS_DENIED; break;
    case error::kWriteProtected: code = ERROR_WRITE_PROTECT; break;
    case error::kTooManyFiles: code = ERROR_TOO_MANY_OPEN_FILES; break;
    case error::kOutOfMemory: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case error::kMemoryDamaged: code = ERROR_ARENA_TRASHED; break;
    case error::kDiskFull: code = ERROR_HANDLE_DISK_FULL; break;
    case error::kMediaError: code = ERROR_READ_FAULT; break;
    case error::kDeviceUnavailable: code = ERROR_INVALID_DRIVE; break;
    case error::kNotSameDevice: code = ERROR_NOT_SAME_DEVICE; break;
    case error::kDriveNotReady: code = ERROR_NOT_READY; break;
    case error::kPrinterOutOfPaper: code = ERROR_OUT_OF_PAPER; break;
    case error::kGeneralFailure: code = ERROR_GEN_FAILURE; break;
    case error::kBadFileNumber: code = ERROR_INVALID_HANDLE; break;
    default: break;
  }
  // Widened before the minus sign: a DWORD is unsigned, and negating 2 in it would give
  // 4294967294.
  return -static_cast<std::int64_t>(code);
}

std::string failureDescription(std::int64_t failure) {
  // Some system messages hold placeholders such as %1; without the ignore flag they would call for
  // arguments, and none are passed.
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  char buffer[256];
  DWORD length = FormatMessageA(kFlags, nullptr, codeOf(failure), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                buffer, sizeof buffer, nullptr);
  // Language 0 lets the system choose among the languages it has.
  if (length == 0) length = FormatMessageA(kFlags, nullptr, codeOf(failure), 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  // System messages end in a full stop and a line break, which would spoil a text that goes on
  // after them.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  // Also reached when the message does not fit the buffer, as the call then returns 0.
  if (text.empty()) return "error " + std::to_string(codeOf(failure));
  return text;
}

}  // namespace qvsum
