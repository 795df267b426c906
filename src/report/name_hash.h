// Hashing and comparing area names, a word at a time: names are short, and
// a call to memcmp, a byte loop or a branch on a name's length costs more
// than the work itself.
//
// A name's first 16 bytes are read as two whole words whatever its length,
// the bytes past its end masked off: every name lies in a batch of lines
// or in the list's arena, both of which have room behind their last byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/byte_words.h"

namespace qvsum {

// How far past a name's start its words are read.
inline constexpr std::size_t kNameWordBytes = 16;

struct NameWords {
  std::uint64_t low;
  std::uint64_t high;
};

// The bytes of [0, size) within the 8 bytes of a word, the rest zero.
inline std::uint64_t keepBytes(std::uint64_t word, std::size_t size) {
  return size >= 8 ? word : word & ((std::uint64_t{1} << (8 * size)) - 1);
}

// The first 16 bytes of a name, those past its end zero.
inline NameWords nameWords(std::string_view name) {
  std::size_t size = name.size();
  return {keepBytes(loadWord(name.data()), size), keepBytes(loadWord(name.data() + 8), size > 8 ? size - 8 : 0)};
}

inline bool sameName(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  NameWords a = nameWords(left);
  NameWords b = nameWords(right);
  if (((a.low ^ b.low) | (a.high ^ b.high)) != 0) return false;
  return left.size() <= kNameWordBytes ||
         std::memcmp(left.data() + kNameWordBytes, right.data() + kNameWordBytes, left.size() - kNameWordBytes) == 0;
}

inline std::uint64_t hashName(std::string_view name) {
  NameWords words = nameWords(name);
  std::uint64_t hash = (words.low ^ (0x9E3779B97F4A7C15ull * (name.size() + 1))) * 0xFF51AFD7ED558CCDull;
  hash = (hash ^ (hash >> 32) ^ words.high) * 0xC4CEB9FE1A85EC53ull;
  for (std::size_t at = kNameWordBytes; at < name.size(); at += 8) {  // long names: the rest too
    hash = (hash ^ keepBytes(loadWord(name.data() + at), name.size() - at)) * 0xFF51AFD7ED558CCDull;
  }
  return hash ^ (hash >> 29);
}

}  // namespace qvsum
