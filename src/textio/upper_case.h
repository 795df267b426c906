// The program's upper-case table (code page 437 letters): used for the log
// name and for matching file names without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace qvsum {

unsigned char toUpperCase(unsigned char byte);
std::string toUpperCase(std::string_view text);

}  // namespace qvsum
