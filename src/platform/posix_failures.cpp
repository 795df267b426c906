/*
 * Translates between negated errno values and the program's error numbers. Several codes share one
 * number, so the way back picks a single representative, which maps to the same number again.
 * Descriptions come from strerror_r, whichever of its two forms the library has.
 */
#include <cerrno>
#include <cstring>

#include "platform/failures.h"
#include "base/error_numbers.h"

namespace qvsum {
namespace {

int errnoOf(std::int64_t failure) { return static_cast<int>(-failure); }

// strerror_r comes in two forms, the C library's choice: the GNU one returns
// the text, the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* describedText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* describedText(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}

}  // namespace

bool isInterruption(std::int64_t failure) { return errnoOf(failure) == EINTR; }

bool isMissingFile(std::int64_t failure) { return errnoOf(failure) == ENOENT; }

bool isHeldElsewhere(std::int64_t failure) {
  // POSIX lets these two codes differ, though on Linux they are equal.
  return errnoOf(failure) == EWOULDBLOCK || errnoOf(failure) == EAGAIN;
}

std::int64_t diskFullFailure() { return -ENOSPC; }

int errorNumberForFailure(std::int64_t failure) {
  switch (errnoOf(failure)) {
    case ENOENT: return error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return error::kAccessDenied;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    // EWOULDBLOCK is not listed beside this: where the two are equal, a repeated case value would
    // not compile.
    case EAGAIN: return error::kWriteProtected;
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case ENOMEM: return error::kOutOfMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case EIO:
    case EPIPE: return error::kMediaError;  // a write fault: the reader of a pipe has gone
    case ENXIO:
    case ENODEV: return error::kDeviceUnavailable;
    case EXDEV: return error::kNotSameDevice;
    // A code not listed above counts as access denied, so an unforeseen failure still ends in an
    // error number.
    default: return error::kAccessDenied;
  }
}

std::int64_t failureForErrorNumber(int errorNumber) {
  int code = 0;
  switch (errorNumber) {
    case error::kFileNotFound: code = ENOENT; break;
    case error::kPathNotFound: code = ENOTDIR; break;
    case error::kAccessDenied: code = EACCES; break;
    case error::kWriteProtected: code = EROFS; break;
    case error::kTooManyFiles: code = EMFILE; break;
    case error::kOutOfMemory: code = ENOMEM; break;
    case error::kDiskFull: code = ENOSPC; break;
    case error::kMediaError: code = EIO; break;
    case error::kDeviceUnavailable: code = ENXIO; break;
    case error::kNotSameDevice: code = EXDEV; break;
    default: break;
  }
  return -static_cast<std::int64_t>(code);
}

std::string failureDescription(std::int64_t failure) {
  char buffer[256] = "";
  // The type strerror_r returns selects the overload. The GNU form may leave buffer untouched, so
  // the pointer it returns has to be used.
  const char* text = describedText(strerror_r(errnoOf(failure), buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "error " + std::to_string(errnoOf(failure));
  return text;
}

}  // namespace qvsum
