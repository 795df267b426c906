// Hashing and comparing area names, a word at a time: names are short, and
// a call to memcmp, a byte loop or a branch on a name's length costs more
// than the work itself.
//
// A name's first 32 bytes (almost every name whole) are read as four words
// whatever its length, the bytes past its end masked off by masks read
// from a table, so no branch depends on the length: every name lies in a
// batch of lines or in the list's arena, both of which have room behind
// their last byte.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/byte_words.h"

namespace qvsum {

// How far past a name's start its words are read.
inline constexpr std::size_t kNameWordBytes = 32;

// The first 32 bytes of a name, those past its end zero.
struct NameWords {
  static constexpr std::size_t kCount = kNameWordBytes / 8;
  std::uint64_t word[kCount];
};

namespace name_words {

// 32 bytes kept, then 32 dropped: a name of n bytes reads the masks of its
// words from position 32 - n (n at most 32). Within one cache line, so
// that no read of masks is split across two.
alignas(64) inline constexpr std::array<char, 2 * kNameWordBytes> kKeep = [] {
  std::array<char, 2 * kNameWordBytes> keep{};
  for (std::size_t i = 0; i < kNameWordBytes; ++i) keep[i] = static_cast<char>(0xFF);
  return keep;
}();

inline const char* masksFor(std::size_t size) {
  return kKeep.data() + kNameWordBytes - std::min(size, kNameWordBytes);
}

// The word at `at`, of which only the first `size` bytes (all, from 8 on)
// belong to the name.
inline std::uint64_t keptWord(const char* at, std::size_t size) { return loadWord(at) & loadWord(masksFor(size)); }

}  // namespace name_words

inline NameWords nameWords(std::string_view name) {
  const char* keep = name_words::masksFor(name.size());
  NameWords words;
  for (std::size_t i = 0; i < NameWords::kCount; ++i) words.word[i] = loadWord(name.data() + 8 * i) & loadWord(keep + 8 * i);
  return words;
}

// Whether two names longer than their words are the same; rare enough to
// be called.
bool sameLongName(std::string_view left, std::string_view right);

// Whether `known` is `name`, whose words are `words`.
inline bool sameName(std::string_view known, std::string_view name, const NameWords& words) {
  if (known.size() != name.size()) return false;
  if (name.size() > kNameWordBytes) return sameLongName(known, name);
  NameWords held = nameWords(known);
  std::uint64_t difference = 0;
  for (std::size_t i = 0; i < NameWords::kCount; ++i) difference |= held.word[i] ^ words.word[i];
  return difference == 0;
}

inline bool sameName(std::string_view left, std::string_view right) { return sameName(left, right, nameWords(right)); }

// The words are folded into one, each turned by a number of bits that is
// no multiple of 8, so that no byte of one word lies over a byte of
// another and a change in one cannot undo the same change in another; the
// fold is multiplied, and as the product's top bits depend on every bit of
// the fold, tables take their slots from there (slotOf). The length keeps a
// name apart from the same name with zero bytes added.
inline std::uint64_t hashName(std::string_view name, const NameWords& words) {
  std::uint64_t folded = (words.word[0] + name.size()) ^ std::rotl(words.word[1], 19) ^ std::rotl(words.word[2], 38) ^
                         std::rotl(words.word[3], 57);
  for (std::size_t at = kNameWordBytes; at < name.size(); at += 8) {  // long names: the rest too
    folded = std::rotl(folded, 19) ^ name_words::keptWord(name.data() + at, name.size() - at);
  }
  return folded * 0x9E3779B97F4A7C15ull;
}

inline std::uint64_t hashName(std::string_view name) { return hashName(name, nameWords(name)); }

// Where a hash starts looking in a table of 2^bits slots (bits 1 to 63).
inline std::size_t slotOf(std::uint64_t hash, int bits) { return static_cast<std::size_t>(hash >> (64 - bits)); }

}  // namespace qvsum
