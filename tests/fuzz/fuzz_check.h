// A mismatch found by a fuzz target: said on the standard error, then the
// process aborts, which is what the fuzzer and the replay test catch.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace qvsum::fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "mismatch: %s\n", what);
  std::abort();
}

inline void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

}  // namespace qvsum::fuzz
