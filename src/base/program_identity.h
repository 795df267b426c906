// The program's name and version, as the banner, the closing line and every
// report block show them; and the name it is called by, as its messages to
// the standard error begin with it.
#pragma once

#include <string_view>

namespace qvsum {

inline constexpr std::string_view kProgramName = "QVSUM";
inline constexpr std::string_view kProgramVersion = "1.0";
inline constexpr std::string_view kCommandName = "qvsum";

}  // namespace qvsum
