// The program's name and version, as the banner, the closing line and every
// report block show them.
#pragma once

#include <string_view>

namespace qvsum {

inline constexpr std::string_view kProgramName = "QVSUM";
inline constexpr std::string_view kProgramVersion = "1.0";

}  // namespace qvsum
