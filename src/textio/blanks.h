// Leading blanks, as the log name and every log line lose them: the byte
// 0x20 only (a TAB is no blank).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qvsum {

inline std::string_view withoutLeadingBlanks(std::string_view text) {
  // The usual line begins with a varying few, fewer than eight: counted in
  // its first word, as a loop over them would be guessed wrong at its end
  // on every other line. Others byte by byte.
  if (text.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data(), sizeof word);
    std::uint64_t others = word ^ 0x2020202020202020ull;  // zero bytes where blanks are
    if (others != 0) {
      std::size_t blanks = static_cast<std::size_t>(std::countr_zero(others)) / 8;
      return {text.data() + blanks, text.size() - blanks};
    }
  }
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  return text.substr(blanks);
}

}  // namespace qvsum
