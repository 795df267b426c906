// Hashing and comparing area names, a word at a time: names are short, and
// a call to memcmp or a byte loop costs more than the work itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/byte_words.h"

namespace qvsum {

// The last size % 8 bytes read as whole, possibly overlapping, words: a
// tail put together byte by byte in memory and read back as one word
// stalls the processor on every name.
inline std::uint64_t nameTail(std::string_view name) {
  const char* bytes = name.data();
  std::size_t size = name.size();
  if (size % 8 == 0) return 0;
  if (size > 8) return loadWord(bytes + size - 8);
  if (size >= 4) return loadHalf(bytes) | loadHalf(bytes + size - 4) << 32;
  return static_cast<std::uint8_t>(bytes[0]) | std::uint64_t{static_cast<std::uint8_t>(bytes[size / 2])} << 8 |
         std::uint64_t{static_cast<std::uint8_t>(bytes[size - 1])} << 16;
}

inline bool sameName(std::string_view left, std::string_view right) { return sameBytes(left, right); }

inline std::uint64_t hashName(std::string_view name) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
  for (std::size_t at = 0; at + 8 <= name.size(); at += 8) {
    hash = (hash ^ loadWord(name.data() + at)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  hash = (hash ^ nameTail(name)) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

}  // namespace qvsum
