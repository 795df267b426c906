/*
 * Maps error numbers to fixed words through one switch, without allocating, so that a failure can
 * still be explained when memory has run out.
 */
#include "textio/error_meanings.h"

#include "base/error_numbers.h"

namespace qvsum {

// The views point at string literals and so stay valid for the whole run. FatalErrorLine copies
// them into a fixed buffer without a length check: the longest here takes 22 bytes, and a longer
// one must still fit there.
std::string_view errorMeaning(int errorNumber) {
  switch (errorNumber) {
    case error::kBadArgument: return "value out of range";
    case error::kOutOfMemory: return "out of memory";
    case error::kLineTooLong: return "line too long";
    case error::kPrinterOutOfPaper: return "printer out of paper";
    case error::kBadFileNumber: return "invalid handle or data";
    case error::kFileNotOpen: return "file not open";
    case error::kFileNotFound: return "file not found";
    case error::kBadFileMode: return "bad file mode";
    case error::kFileAlreadyOpen: return "file already open";
    case error::kGeneralFailure: return "general failure";
    case error::kDiskFull: return "disk full";
    case error::kInputPastEnd: return "input past end of file";
    case error::kBadFileName: return "bad file name";
    case error::kTooManyFiles: return "too many open files";
    case error::kDeviceUnavailable: return "device unavailable";
    case error::kWriteProtected: return "read-only or in use";
    case error::kDriveNotReady: return "drive not ready";
    case error::kMediaError: return "input/output error";
    case error::kNotSameDevice: return "not the same device";
    case error::kAccessDenied: return "access denied";
    case error::kPathNotFound: return "path not found";
    case error::kMemoryDamaged: return "memory damaged";
    case error::kDeviceTimeout: return "device timeout";
  }
  // FatalErrorLine tests for this empty view and then leaves out the meaning together with the
  // colon before it.
  return {};
}

}  // namespace qvsum
