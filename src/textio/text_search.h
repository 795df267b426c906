// Finding short texts in a line: the first two bytes of what is looked for
// are compared 16 positions at a time, and only where both match is the
// rest compared. Lines are short, so a search costs a few comparisons, not
// the setting up of a general one. What is looked for is known when the
// program is built, so its bytes are compared inline, a word at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
#include <emmintrin.h>
#endif

namespace qvsum {

namespace text_search {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kWidth = 16;  // starting positions looked at in one go

inline std::uint64_t wordAt(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether the bytes at `at` are those of `What`, read as whole words.
template <const std::string_view& What>
bool sameAs(const char* at) {
  constexpr std::size_t size = What.size();
  if constexpr (size < 8) {
    return std::memcmp(at, What.data(), size) == 0;
  } else {
    std::uint64_t difference = wordAt(at + size - 8) ^ wordAt(What.data() + size - 8);
    for (std::size_t i = 0; i + 8 < size; i += 8) difference |= wordAt(at + i) ^ wordAt(What.data() + i);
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
#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
  __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 1));
  auto pairs = [&](char one, char two) {
    __m128i both = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(one)), _mm_cmpeq_epi8(next, _mm_set1_epi8(two)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(both));
  };
  return {pairs(First[0], First[1]), pairs(Second[0], Second[1])};
#else
  PairBits bits;
  for (std::size_t i = 0; i < kWidth; ++i) {
    if (window[i] == First[0] && window[i + 1] == First[1]) bits.first |= std::uint32_t{1} << i;
    if (window[i] == Second[0] && window[i + 1] == Second[1]) bits.second |= std::uint32_t{1} << i;
  }
  return bits;
#endif
}

}  // namespace text_search

struct TextPositions {
  std::size_t first = std::string_view::npos;
  std::size_t second = std::string_view::npos;
};

// Where `First` and where `Second` first start in `text` at or after
// `from`, in one pass.
template <const std::string_view& First, const std::string_view& Second>
TextPositions findTexts(std::string_view text, std::size_t from = 0) {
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
}

// The lengths of text that the tests below take: enough bytes for whole
// words, and few enough positions for three windows.
inline constexpr std::size_t kShortestWindowed = 18;
inline constexpr std::size_t kLongestWindowed = 49;

// The first 24 bytes of a text of kShortestWindowed bytes or more, as three
// words read from memory, with zero bytes past the text's end: a text that
// holds no zero byte is compared with them without a branch on the text's
// length.
struct TextHead {
  std::uint64_t words[3];
};

inline TextHead headOf(std::string_view text) {
  using namespace text_search;
  std::size_t last = text.size() < 24 ? text.size() - 8 : 16;  // the last word moved back into the text
  return {{wordAt(text.data()), wordAt(text.data() + 8), wordAt(text.data() + last) >> (8 * (16 - last))}};
}

namespace text_search {

// `text`'s bytes as TextHead holds them, and a mask of the bytes it has.
constexpr TextHead headWords(std::string_view text, bool mask) {
  TextHead head{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint64_t byte = mask ? 0xFF : static_cast<unsigned char>(text[i]);
    head.words[i / 8] |= byte << (8 * (i % 8));
  }
  return head;
}

}  // namespace text_search

// Whether the text that `head` holds starts with `What`.
template <const std::string_view& What>
bool startsWith(const TextHead& head) {
  static_assert(What.size() <= 24 && What.find('\0') == std::string_view::npos);
  static_assert(std::endian::native == std::endian::little, "the words are put together first byte lowest");
  constexpr TextHead expected = text_search::headWords(What, false);
  constexpr TextHead mask = text_search::headWords(What, true);
  return (((head.words[0] & mask.words[0]) ^ expected.words[0]) | ((head.words[1] & mask.words[1]) ^ expected.words[1]) |
          ((head.words[2] & mask.words[2]) ^ expected.words[2])) == 0;
}

// Whether the first two bytes of `First` or of `Second` start anywhere in
// the text after its first position, for a text of kShortestWindowed to
// kLongestWindowed bytes: three windows of 16 positions, the last two moved
// back to end with the text, and the same loads whatever it holds.
template <const std::string_view& First, const std::string_view& Second>
bool pairsAfterFirst(std::string_view text) {
  using namespace text_search;
  std::size_t size = text.size();
#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
  auto pairs = [&](std::size_t at) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + 1));
    auto pair = [&](char one, char two) {
      return _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(one)), _mm_cmpeq_epi8(next, _mm_set1_epi8(two)));
    };
    return _mm_or_si128(pair(First[0], First[1]), pair(Second[0], Second[1]));
  };
  std::size_t last = size - (kWidth + 1);
  std::size_t middle = last < kWidth + 1 ? last : kWidth + 1;
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(pairs(1), pairs(middle)), pairs(last))) != 0;
#else
  bool found = false;
  for (std::size_t at = 1; at + 1 < size; ++at) {
    found |= (text[at] == First[0] && text[at + 1] == First[1]) || (text[at] == Second[0] && text[at + 1] == Second[1]);
  }
  return found;
#endif
}

// Where `What` first starts in `text` at or after `from`; npos when it does
// not.
template <const std::string_view& What>
std::size_t findText(std::string_view text, std::size_t from = 0) {
  return findTexts<What, What>(text, from).first;
}

}  // namespace qvsum
