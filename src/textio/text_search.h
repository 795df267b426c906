// Finding texts known when the program is built in a line, for the toss
// and scan tests. The plain form is std::string_view::find. Where SSE2 is
// there, the first two bytes of what is looked for are compared 16
// positions at a time and only where both match is the rest compared, a
// word at a time: lines are short, so a search costs a few comparisons,
// not the setting up of a general one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/byte_words.h"

#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
#define QVSUM_TEXT_SEARCH_SSE2 1
#include <emmintrin.h>
#endif

namespace qvsum {

struct TextPositions {
  std::size_t first = std::string_view::npos;
  std::size_t second = std::string_view::npos;
};

#ifdef QVSUM_TEXT_SEARCH_SSE2
namespace text_search {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kWidth = 16;  // starting positions looked at in one go

// Whether the bytes at `at` are those of `What`, read as whole words.
template <const std::string_view& What>
bool sameAs(const char* at) {
  constexpr std::size_t size = What.size();
  if constexpr (size < 8) {
    return std::memcmp(at, What.data(), size) == 0;
  } else {
    std::uint64_t difference = loadWord(at + size - 8) ^ loadWord(What.data() + size - 8);
    for (std::size_t i = 0; i + 8 < size; i += 8) difference |= loadWord(at + i) ^ loadWord(What.data() + i);
    return difference == 0;
  }
}

// Whether `What` starts at `position` of `text`.
template <const std::string_view& What>
bool startsAt(std::string_view text, std::size_t position) {
  return position <= text.size() && text.size() - position >= What.size() && sameAs<What>(text.data() + position);
}

// The first of the candidate positions `bits` (bit i: position at + i)
// where `What` starts, or kNone.
template <const std::string_view& What>
std::size_t firstMatch(std::string_view text, std::size_t at, std::uint32_t bits) {
  for (; bits != 0; bits &= bits - 1) {
    std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(bits));
    if (startsAt<What>(text, position)) return position;
  }
  return kNone;
}

// The positions [at, at + 16) where the first two bytes of `First` and of
// `Second` start, as bits. Reads the 17 bytes from `window`.
struct PairBits {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};
template <const std::string_view& First, const std::string_view& Second>
PairBits pairsIn(const char* window) {
  __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 1));
  auto pairs = [&](char one, char two) {
    __m128i both = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(one)), _mm_cmpeq_epi8(next, _mm_set1_epi8(two)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(both));
  };
  return {pairs(First[0], First[1]), pairs(Second[0], Second[1])};
}

}  // namespace text_search
#endif

// Where `First` and where `Second` first start in `text` at or after
// `from` (npos for one that does not), in one pass over the text.
template <const std::string_view& First, const std::string_view& Second>
TextPositions findTexts(std::string_view text, std::size_t from = 0) {
#ifndef QVSUM_TEXT_SEARCH_SSE2
  return {text.find(First, from), text.find(Second, from)};
#else
  static_assert(First.size() >= 2 && Second.size() >= 2);
  using namespace text_search;
  TextPositions found;
  std::size_t size = text.size();
  constexpr std::size_t shortest = First.size() < Second.size() ? First.size() : Second.size();
  if (size < shortest || from > size - shortest) return found;
  std::size_t last = size - shortest;  // the last position where either may start
  if (last - from < kWidth || size - from < kWidth + 1) {  // a few positions: one by one
    for (std::size_t at = from; at <= last; ++at) {
      char byte = text[at];
      if (byte == First[0] && found.first == kNone && startsAt<First>(text, at)) found.first = at;
      if (byte == Second[0] && found.second == kNone && startsAt<Second>(text, at)) found.second = at;
    }
    return found;
  }
  // Windows of 16 positions; the last is moved back so that it ends with
  // the text, and looks at some positions again (which hold no match).
  for (std::size_t at = from;; at += kWidth) {
    if (at > size - (kWidth + 1)) at = size - (kWidth + 1);
    PairBits bits = pairsIn<First, Second>(text.data() + at);
    if (found.first == kNone) found.first = firstMatch<First>(text, at, bits.first);
    if (found.second == kNone) found.second = firstMatch<Second>(text, at, bits.second);
    if ((found.first != kNone && found.second != kNone) || at == size - (kWidth + 1)) return found;
  }
#endif
}

// Where `What` first starts in `text` at or after `from`; npos when it does
// not.
template <const std::string_view& What>
std::size_t findText(std::string_view text, std::size_t from = 0) {
#ifndef QVSUM_TEXT_SEARCH_SSE2
  return text.find(What, from);
#else
  return findTexts<What, What>(text, from).first;
#endif
}

}  // namespace qvsum

#undef QVSUM_TEXT_SEARCH_SSE2
