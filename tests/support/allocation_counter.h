// Counts the calls of the global operator new made by this test program, so
// a test can tell that some work allocates nothing per item it handles.
// Linking this file replaces the global operator new and delete.
#pragma once

#include <cstdint>

namespace qvsum::testing {

std::uint64_t allocationCount();

}  // namespace qvsum::testing
