// The area name of a list entry: a toss entry whole, a scan entry up to its
// first ".".
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/list_kind.h"

#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
#include <emmintrin.h>
#endif

namespace qvsum {

// Where the first "." of a scan entry lies; its size when it has none.
// The first 32 bytes are looked at in one go, read whole: entries lie in a
// batch of lines, which has room behind its last byte. Nearly every entry
// has its dot among them.
inline std::size_t firstDot(std::string_view entry) {
#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
  constexpr std::size_t kLookedAt = 32;
  const __m128i dot = _mm_set1_epi8('.');
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.data()));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.data() + 16));
  std::uint64_t dots = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, dot))) |
                       static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, dot))))
                           << 16;
  dots &= (std::uint64_t{1} << std::min(entry.size(), kLookedAt)) - 1;  // none past the entry's end
  if (dots != 0) return static_cast<std::size_t>(std::countr_zero(dots));
  if (entry.size() <= kLookedAt) return entry.size();
  return std::min(entry.find('.', kLookedAt), entry.size());
#else
  return std::min(entry.find('.'), entry.size());
#endif
}

inline std::string_view areaName(std::string_view entry, ListKind kind) {
  return kind == ListKind::Scan ? entry.substr(0, firstDot(entry)) : entry;
}

}  // namespace qvsum
