// Bytes read as whole words, wherever they lie: for copying, comparing and
// hashing short texts a word at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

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

// Copies `size` bytes; short texts (the usual names and entries) with a
// few moves instead of a call.
inline void copyBytes(char* to, const char* from, std::size_t size) {
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::uint64_t head = loadWord(from);
    std::uint64_t tail = loadWord(from + size - 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4) {
    std::uint32_t head = static_cast<std::uint32_t>(loadHalf(from));
    std::uint32_t tail = static_cast<std::uint32_t>(loadHalf(from + size - 4));
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// Whether two texts are the same, compared a word at a time when short.
inline bool sameBytes(std::string_view left, std::string_view right) {
  std::size_t size = left.size();
  if (size != right.size()) return false;
  if (size > 16) return std::memcmp(left.data(), right.data(), size) == 0;
  if (size >= 8) {
    return ((loadWord(left.data()) ^ loadWord(right.data())) |
            (loadWord(left.data() + size - 8) ^ loadWord(right.data() + size - 8))) == 0;
  }
  if (size >= 4) {
    return ((loadHalf(left.data()) ^ loadHalf(right.data())) |
            (loadHalf(left.data() + size - 4) ^ loadHalf(right.data() + size - 4))) == 0;
  }
  return size == 0 || (left[0] == right[0] && left[size / 2] == right[size / 2] && left[size - 1] == right[size - 1]);
}

}  // namespace qvsum
