// The log's name from the command tail: leading blanks (0x20 only) removed,
// the rest kept whole and put in upper case; "QUORVEX.LOG" when nothing is
// left.
#pragma once

#include <string>
#include <string_view>

#include "textio/blanks.h"

namespace qvsum {

inline constexpr std::string_view kDefaultLogName = "QUORVEX.LOG";

std::string logNameFrom(std::string_view commandTail);

// The command tail rebuilt from the words of the command line: joined by
// one blank each.
std::string commandTailFrom(int argumentCount, const char* const* arguments);

}  // namespace qvsum
