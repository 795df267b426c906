/*
 * Makes list files of equally long names, either differing only in chosen bit flips or drawn at
 * random. Both lists go through listOf, which asks for one name per index and ends it with CR LF,
 * so the two differ only in the names.
 */
#include "colliding_names.h"

#include <cstdint>
#include <string_view>

namespace qvsum::bench {
namespace {

constexpr std::size_t kPairs = 3;
constexpr std::string_view kPrefix = "COLLIDING_AREA_NAMES_SHARE_32_BY";
static_assert(kPrefix.size() == 32 && kPrefix.size() + kPairs * 16 == kCollidingNameBytes);

}  // namespace

std::string collidingName(std::size_t index) {
  std::string name(kPrefix);
  for (std::size_t pair = 0; pair < kPairs; ++pair) {
    // Each pair takes its own eight bits of index; bits from 24 up are ignored, so names repeat
    // after 2^24.
    unsigned choices = static_cast<unsigned>(index >> (8 * pair)) & 0xFF;
    std::string first(8, 'q');   // bit 5 flipped: 'Q'
    std::string second(8, 'b');  // bit 0 flipped: 'c'
    for (unsigned byte = 0; byte < 8; ++byte) {
      if ((choices >> byte & 1) == 0) continue;
      first[byte] = static_cast<char>(first[byte] ^ 0x20);
      // Bit 5 of byte k lands, turned by 19, on bit 0 of byte k + 3.
      std::size_t landing = (byte + 3) % 8;
      // Index 1 turns the first pair into "Qqqqqqqq" and "bbbcbbbb"; index 32 flips byte 5, whose
      // partner wraps round to byte 0.
      second[landing] = static_cast<char>(second[landing] ^ 0x01);
    }
    name += first;
    name += second;
  }
  return name;
}

std::string randomName(std::uint64_t& state) {
  std::string name(kCollidingNameBytes, ' ');
  for (char& c : name) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes high bits of the state, because the low bits of such a generator repeat after short
    // periods.
    c = static_cast<char>('A' + (state >> 33) % 26);
  }
  return name;
}

namespace {

template <class Make>
std::string listOf(std::size_t count, Make&& make) {
  std::string bytes;
  bytes.reserve(count * (kCollidingNameBytes + 2));
  for (std::size_t i = 0; i < count; ++i) {
    bytes += make(i);
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace

std::string collidingList(std::size_t count) { return listOf(count, collidingName); }

std::string randomList(std::size_t count) {
  std::uint64_t state = 2024;
  return listOf(count, [&](std::size_t) { return randomName(state); });
}

}  // namespace qvsum::bench
