// Area names made to share one hash value under the list's first, unkeyed
// name hash (a fold of the name's words, each turned by a fixed number of
// bits: linear in the bits), and names of the same length drawn at random,
// to see whether a hostile set of names costs more to load than any other.
//
// Past a name's 32nd byte, each word w was folded as rotl(h, 19) ^ w, so
// flipping bit 5 of some bytes of one word and the bit 19 places further on
// in the next word leaves the hash as it was. Each 16-byte pair of words
// thus gives eight free choices; three pairs give 2^24 names of one hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvsum::bench {

// The length of every name below.
inline constexpr std::size_t kCollidingNameBytes = 80;

// The `index`-th name (index below 2^24) of the set that collides under
// the unkeyed hash: letters and digits only, no ".", all alike in their
// first 32 bytes.
std::string collidingName(std::size_t index);

// A name of as many random letters, from `state` (advanced).
std::string randomName(std::uint64_t& state);

// `count` names, one per CR LF line: a list file's bytes.
std::string collidingList(std::size_t count);
std::string randomList(std::size_t count);

}  // namespace qvsum::bench
