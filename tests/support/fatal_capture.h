// The error number an action ends the run with, for tests of operations
// that report failures only through FatalError.
#pragma once

#include "textio/fatal_error.h"

namespace qvsum::testing {

// 0 when `action` returns normally.
template <typename Action>
int fatalErrorOf(Action&& action) {
  try {
    action();
  } catch (const FatalError& failure) {
    return failure.errorNumber;
  }
  return 0;
}

}  // namespace qvsum::testing
