// The Os of the system the tests run on, for tests on real files.
#pragma once

#ifdef _WIN32
#include "platform/win32_os.h"
#else
#include "platform/posix_os.h"
#endif

namespace qvsum::testing {

#ifdef _WIN32
using NativeOs = Win32Os;
#else
using NativeOs = PosixOs;
#endif

}  // namespace qvsum::testing
