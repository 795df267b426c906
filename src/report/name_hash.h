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

// The hash's key, drawn anew for every run: area names come from mail that
// other systems send, and a set of names that shared one hash value in
// every run would make the tables' lookups slow on purpose.
struct NameKey {
  static constexpr std::size_t kCount = 7;
  std::uint64_t word[kCount];

  // The key spread from a seed of the system's random source.
  static NameKey fromSeed(std::uint64_t seed);
};

namespace name_words {

// Both halves of the full product, folded: each bit of the result depends
// on bits from all over both factors, so a change in one word cannot be
// undone by a change in another without knowing the key they were mixed
// with.
inline std::uint64_t foldedProduct(std::uint64_t left, std::uint64_t right) {
  __extension__ using Wide = unsigned __int128;
  Wide product = static_cast<Wide>(left) * right;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The word `at` bytes into a name, of which only the name's own bytes are
// kept (none when it ends before).
inline std::uint64_t wordAt(std::string_view name, std::size_t at) {
  return keptWord(name.data() + at, at < name.size() ? name.size() - at : 0);
}

}  // namespace name_words

// Every byte feeds a product with key words, two words at a time: the
// name's words read whole as two products side by side, the rest of a
// long name chained into the first. The length, times a key
// word, keeps a name apart from the same name with zero bytes added. All
// bits of the result are mixed, the top ones too, from which tables take
// their slots (slotOf).
inline std::uint64_t hashName(std::string_view name, const NameWords& words, const NameKey& key) {
  using name_words::foldedProduct;
  using name_words::wordAt;
  std::uint64_t front =
      foldedProduct(words.word[0] ^ key.word[0], words.word[1] ^ key.word[1] ^ name.size() * key.word[6]);
  std::uint64_t back = foldedProduct(words.word[2] ^ key.word[2], words.word[3] ^ key.word[3]);
  for (std::size_t at = kNameWordBytes; at < name.size(); at += 16) {  // long names: the rest too
    front = foldedProduct(wordAt(name, at) ^ key.word[4] ^ front, wordAt(name, at + 8) ^ key.word[5]);
  }
  return front ^ back;
}

inline std::uint64_t hashName(std::string_view name, const NameKey& key) {
  return hashName(name, nameWords(name), key);
}

// Where a hash starts looking in a table of 2^bits slots (bits 1 to 63).
inline std::size_t slotOf(std::uint64_t hash, int bits) { return static_cast<std::size_t>(hash >> (64 - bits)); }

}  // namespace qvsum
