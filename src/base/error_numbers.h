// The error numbers a run can end with. They are the program's interface to
// its users (shown on the screen and given as the exit status): never
// renumber them.
#pragma once

#include <array>

namespace qvsum::error {

inline constexpr int kBadArgument = 5;         // position off the screen, pause out of range, empty name to delete
inline constexpr int kOutOfMemory = 7;
inline constexpr int kLineTooLong = 15;
inline constexpr int kPrinterOutOfPaper = 27;
inline constexpr int kBadFileNumber = 51;      // invalid handle, format, access code or data
inline constexpr int kFileNotOpen = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kGeneralFailure = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;  // invalid drive, unit not recognised
inline constexpr int kWriteProtected = 70;     // also sharing and lock violations
inline constexpr int kDriveNotReady = 71;
inline constexpr int kMediaError = 72;
inline constexpr int kNotSameDevice = 74;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kMemoryDamaged = 241;
inline constexpr int kDeviceTimeout = 244;     // a communication port

// Every number above, for the test that each has its meaning
// (textio/error_meanings.h).
inline constexpr std::array kAllErrorNumbers = {
    kBadArgument, kOutOfMemory, kLineTooLong, kPrinterOutOfPaper, kBadFileNumber, kFileNotOpen,
    kFileNotFound, kBadFileMode, kFileAlreadyOpen, kGeneralFailure, kDiskFull, kInputPastEnd,
    kBadFileName, kTooManyFiles, kDeviceUnavailable, kWriteProtected, kDriveNotReady, kMediaError,
    kNotSameDevice, kAccessDenied, kPathNotFound, kMemoryDamaged, kDeviceTimeout,
};

}  // namespace qvsum::error
