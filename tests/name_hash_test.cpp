// The keyed hash of area names, and the seed each run draws for its key:
// names from other systems must not be able to share a hash value, or a
// table slot, whatever the run's key.
#include "report/name_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/port.h"

namespace qvsum {
namespace {

// Hashed where it lies with room behind it, as names lie in a batch or the
// arena: the hash reads whole words past a name's end, which must not
// count.
std::uint64_t hashOf(const std::string& name, const NameKey& key) {
  std::string zerosBehind = name + std::string(kNameWordBytes, '\0');
  std::string onesBehind = name + std::string(kNameWordBytes, '\xFF');
  std::uint64_t hash = hashName(std::string_view(zerosBehind).substr(0, name.size()), key);
  EXPECT_EQ(hashName(std::string_view(onesBehind).substr(0, name.size()), key), hash) << name.size() << " bytes";
  return hash;
}

// Alike in their first 32 bytes, then pairs of words in which bit 5 of
// some bytes of the first and bit 0 three bytes on in the second are
// flipped together: a fold of words each turned by 19 bits cannot tell
// them apart.
std::string foldTwin(unsigned choices) {
  std::string name(kNameWordBytes, 'P');
  for (unsigned pair = 0; pair < 2; ++pair) {
    std::string first(8, 'q');
    std::string second(8, 'b');
    for (unsigned byte = 0; byte < 8; ++byte) {
      if ((choices >> (8 * pair + byte) & 1) == 0) continue;
      first[byte] = static_cast<char>(first[byte] ^ 0x20);
      second[(byte + 3) % 8] = static_cast<char>(second[(byte + 3) % 8] ^ 0x01);
    }
    name += first + second;
  }
  return name;
}

TEST(NameHashTest, NamesMadeToCollideSpreadOverTheTable) {
  constexpr unsigned kNames = 1 << 12;
  constexpr int kSlotBits = 12;
  for (std::uint64_t seed : {1ull, 0x5EEDull}) {
    SCOPED_TRACE(seed);
    NameKey key = NameKey::fromSeed(seed);
    std::set<std::uint64_t> hashes;
    std::map<std::size_t, unsigned> perSlot;
    for (unsigned i = 0; i < kNames; ++i) {
      std::uint64_t hash = hashOf(foldTwin(i), key);
      hashes.insert(hash);
      ++perSlot[slotOf(hash, kSlotBits)];
    }
    EXPECT_EQ(hashes.size(), kNames);
    unsigned fullest = 0;
    for (const auto& [slot, names] : perSlot) fullest = std::max(fullest, names);
    EXPECT_LE(fullest, 16u);  // as random names would; one slot for all is the attack
  }
}

// Pairs that a hash of the usual shortcuts gives one value under every key.
TEST(NameHashTest, NamesAlikeInStructureHashApartUnderEveryKey) {
  std::string prefix(kNameWordBytes, 'S');
  std::string x(16, 'x');
  std::string y(16, 'y');
  struct Pair {
    const char* why;
    std::string left, right;
  };
  const std::vector<Pair> pairs = {
      {"zero byte added", "AREA", std::string("AREA\0", 5)},
      {"zero byte added to a whole word", "ABCDEFGH", std::string("ABCDEFGH\0", 9)},
      {"length and last word traded", std::string(24, 'Z') + "c",
       std::string(24, 'Z') + static_cast<char>('c' ^ 25 ^ 26) + '\0'},
      {"alike in the first 32 bytes", prefix + "TAIL.ONE", prefix + "TAIL.TWO"},
      {"the two words of 16 bytes swapped", "AAAAAAAABBBBBBBB", "BBBBBBBBAAAAAAAA"},
      {"the two halves of 32 bytes swapped", x + y, y + x},
      {"16-byte pieces past 32 swapped", prefix + x + y, prefix + y + x},
      {"a linear fold's twins", foldTwin(0), foldTwin(1)},
      {"a linear fold's twins, second pair", foldTwin(0x100), foldTwin(0x3F00)},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.why);
    ASSERT_NE(pair.left, pair.right);
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
      NameKey key = NameKey::fromSeed(seed);
      EXPECT_NE(hashOf(pair.left, key), hashOf(pair.right, key)) << "seed " << seed;
    }
  }
}

TEST(NameHashTest, AnotherKeyMovesEveryName) {
  NameKey one = NameKey::fromSeed(1);
  NameKey other = NameKey::fromSeed(2);
  for (const std::string& name : {std::string(), std::string("ECHO1"), foldTwin(3)}) {
    SCOPED_TRACE(name);
    EXPECT_NE(hashOf(name, one), hashOf(name, other));
  }
}

TEST(RandomSeedTest, EverySeedDrawnIsNew) {
  std::unique_ptr<StartFacts> facts = makeSystemStartFacts();
  std::set<std::uint64_t> seeds;
  for (int i = 0; i < 8; ++i) seeds.insert(facts->randomSeed());
  EXPECT_EQ(seeds.size(), 8u);
}

}  // namespace
}  // namespace qvsum
