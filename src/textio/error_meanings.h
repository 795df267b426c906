// What each error number means, in a few lower-case words, for the line
// that reports a failure on the standard error.
#pragma once

#include <string_view>

namespace qvsum {

// Empty for a number the program does not have.
std::string_view errorMeaning(int errorNumber);

}  // namespace qvsum
