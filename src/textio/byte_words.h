// Bytes read as whole words, wherever they lie: for comparing and hashing
// short texts a word at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace qvsum {

inline std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline std::uint64_t loadHalf(const char* bytes) {
  std::uint32_t half;
  std::memcpy(&half, bytes, sizeof half);
  return half;
}

}  // namespace qvsum
