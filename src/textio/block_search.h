// The positions of a 64-byte block that hold one of two byte values, as a
// bit mask (bit i for byte i), found 16 bytes at a time where the processor
// can. Reads exactly 64 bytes.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvsum {

inline std::uint64_t bytesInBlock(const char* bytes, char one, char other) {
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(one);
  const __m128i second = _mm_set1_epi8(other);
  std::uint64_t found = 0;
#pragma GCC unroll 4
  for (int part = 0; part < 4; ++part) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, first), _mm_cmpeq_epi8(chunk, second));
    found |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
  }
  return found;
#else
  std::uint64_t found = 0;
  for (int i = 0; i < 64; ++i) {
    if (bytes[i] == one || bytes[i] == other) found |= std::uint64_t{1} << i;
  }
  return found;
#endif
}

}  // namespace qvsum
