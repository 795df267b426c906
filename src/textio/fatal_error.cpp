#include "textio/fatal_error.h"

namespace qvsum {

void fatalError(int errorNumber, Location location) { throw FatalError{errorNumber, location}; }

}  // namespace qvsum
