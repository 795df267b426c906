// The text of a screen row as a test compares it: trailing blanks dropped.
#pragma once

#include <string>
#include <string_view>

#include "textio/console.h"

namespace qvsum::testing {

inline std::string trimmed(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

inline std::string trimmedRow(const Console& console, int row) { return trimmed(console.rowText(row)); }

}  // namespace qvsum::testing
