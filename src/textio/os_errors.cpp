#include "textio/os_errors.h"

#include <cerrno>

#include "textio/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {

int errorNumberFor(int errnoValue) {
  switch (errnoValue) {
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
    case EAGAIN: return error::kWriteProtected;
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case ENOMEM: return error::kOutOfMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case EIO: return error::kMediaError;
    case ENXIO:
    case ENODEV: return error::kDeviceUnavailable;
    case EXDEV: return error::kNotSameDevice;
    default: return error::kAccessDenied;
  }
}

int missingFileError(Os& os, const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return error::kFileNotFound;  // the current folder exists
  std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  FileStatus status;
  if (unlessInterrupted(os.pathStatus(parent, status)) != 0 || !status.isDirectory) return error::kPathNotFound;
  return error::kFileNotFound;
}

int errorNumberFor(Os& os, const std::string& path, long long failure) {
  int errnoValue = static_cast<int>(-failure);
  return errnoValue == ENOENT ? missingFileError(os, path) : errorNumberFor(errnoValue);
}

// Os gives EINTR only with an end request pending.
long long unlessInterrupted(long long result) {
  if (result == -EINTR) throw EndRequested{};
  return result;
}

void endRunFor(long long failure, Location location) {
  unlessInterrupted(failure);
  fatalError(errorNumberFor(static_cast<int>(-failure)), location);
}

void endRunFor(Os& os, const std::string& path, long long failure, Location location) {
  unlessInterrupted(failure);
  fatalError(errorNumberFor(os, path, failure), location);
}

}  // namespace qvsum
