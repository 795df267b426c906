#include "textio/os_errors.h"

#include "platform/failures.h"
#include "textio/fatal_error.h"

namespace qvsum {

// Os reports an interruption only with an end request pending.
long long unlessInterrupted(long long result) {
  if (result < 0 && isInterruption(result)) throw EndRequested{};
  return result;
}

void endRunFor(long long failure, Location location, std::string_view fileName) {
  unlessInterrupted(failure);
  fatalError(errorNumberForFailure(failure), location, fileName);
}

}  // namespace qvsum
