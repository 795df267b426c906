// Leading blanks, as the log name and every log line lose them: the byte
// 0x20 only (a TAB is no blank).
#pragma once

#include <string_view>

namespace qvsum {

inline std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  return text.substr(blanks);
}

}  // namespace qvsum
