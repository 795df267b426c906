// Replaces the global operator new and delete (every form) of the test
// executable that links it with one that counts allocations and can be told
// to fail the N-th (throwing std::bad_alloc, or giving nullptr for the
// nothrow forms), or every one from the N-th on.
#pragma once

#include <cstdint>

namespace qvsum::testing::allocations {

// Starts counting from 0; with failAt > 0 that allocation fails, and with
// `persistent` every one after it too.
void arm(std::uint64_t failAt = 0, bool persistent = false);
// Stops failing; the count stays readable.
void disarm();
// Allocations asked for since arm(), failed ones included.
std::uint64_t counted();
// Allocations that failed since arm().
std::uint64_t failed();
// Blocks allocated and not yet freed, in the whole process.
std::int64_t live();

}  // namespace qvsum::testing::allocations
