#include "report/name_hash.h"

#include <cstring>

namespace qvsum {

bool sameLongName(std::string_view left, std::string_view right) {
  return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size()) == 0;
}

// Each word a step of a mixing sequence from the seed, so that the words
// look independent of each other whatever the seed.
NameKey NameKey::fromSeed(std::uint64_t seed) {
  NameKey key;
  for (std::uint64_t& word : key.word) {
    seed += 0x9E3779B97F4A7C15ull;
    std::uint64_t mixed = seed;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    word = mixed ^ (mixed >> 31);
  }
  return key;
}

}  // namespace qvsum
