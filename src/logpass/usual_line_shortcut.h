// The usual lines of a log decided from the words of their first 24 bytes,
// without a branch on which kind a line is: a log mixes the kinds at
// random, so such a branch would be guessed wrong often.
//
// This must give exactly what tossAndScanTests (line_classifier.h) gives
// for every line that shortcutApplies accepts; the classifier's tests check
// that it does. It applies to lines where the first two bytes of a marker
// start nowhere but at the line's start: there only the markers that start
// the line count, and no prefix comes twice.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logpass/line_entries.h"
#include "textio/byte_words.h"

#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
#include <emmintrin.h>
#endif

namespace qvsum {
namespace usual_line {

// Lengths of line the shortcut takes: enough bytes for whole words, and few
// enough positions for three windows of 16.
inline constexpr std::size_t kShortest = 18;
inline constexpr std::size_t kLongest = 49;
inline constexpr std::size_t kWidth = 16;

// The first 24 bytes of a line of kShortest bytes or more, as three words,
// with zero bytes past the line's end: a line that holds no zero byte is
// compared with them without a branch on its length.
struct Head {
  std::uint64_t words[3];
};

inline Head headOf(std::string_view line) {
  std::size_t last = line.size() < 24 ? line.size() - 8 : 16;  // the last word moved back into the line
  return {{loadWord(line.data()), loadWord(line.data() + 8), loadWord(line.data() + last) >> (8 * (16 - last))}};
}

// `text`'s bytes as Head holds them, or a mask of the bytes it has.
constexpr Head headWords(std::string_view text, bool mask) {
  Head head{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint64_t byte = mask ? 0xFF : static_cast<unsigned char>(text[i]);
    head.words[i / 8] |= byte << (8 * (i % 8));
  }
  return head;
}

// Whether the line that `head` holds starts with `What`.
template <const std::string_view& What>
bool startsWith(const Head& head) {
  static_assert(What.size() <= 24 && What.find('\0') == std::string_view::npos);
  static_assert(std::endian::native == std::endian::little, "the words are put together first byte lowest");
  constexpr Head expected = headWords(What, false);
  constexpr Head mask = headWords(What, true);
  return (((head.words[0] & mask.words[0]) ^ expected.words[0]) | ((head.words[1] & mask.words[1]) ^ expected.words[1]) |
          ((head.words[2] & mask.words[2]) ^ expected.words[2])) == 0;
}

// Whether the first two bytes of `First` or of `Second` start anywhere in
// the line after its first position, for a line of kShortest to kLongest
// bytes: three windows of 16 positions, the last two moved back to end with
// the line, and the same loads whatever it holds.
template <const std::string_view& First, const std::string_view& Second>
bool pairsAfterFirst(std::string_view line) {
#if defined(__SSE2__) && !defined(QVSUM_NO_SIMD)
  auto pairs = [&](std::size_t at) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + at));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + at + 1));
    auto pair = [&](char one, char two) {
      return _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(one)), _mm_cmpeq_epi8(next, _mm_set1_epi8(two)));
    };
    return _mm_or_si128(pair(First[0], First[1]), pair(Second[0], Second[1]));
  };
  std::size_t last = line.size() - (kWidth + 1);
  std::size_t middle = last < kWidth + 1 ? last : kWidth + 1;
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(pairs(1), pairs(middle)), pairs(last))) != 0;
#else
  return line.find(First.substr(0, 2), 1) != std::string_view::npos ||
         line.find(Second.substr(0, 2), 1) != std::string_view::npos;
#endif
}

}  // namespace usual_line

// Whether the shortcut decides `line`, a log line without its leading
// blanks.
inline bool shortcutApplies(std::string_view line) {
  return line.size() >= usual_line::kShortest && line.size() <= usual_line::kLongest &&
         !usual_line::pairsAfterFirst<kTossMarker, kScanMarker>(line);
}

// The toss test and the scan test for a line that shortcutApplies accepts.
inline LineEntries shortcutEntries(std::string_view line) {
  using namespace usual_line;
  Head head = headOf(line);
  bool scanMarker = startsWith<kScanMarker>(head);
  // Cut by arithmetic, not by a choice: a choice would become a branch.
  std::size_t tossCut = kTossPrefix.size() * startsWith<kTossPrefix>(head);
  std::size_t scanCut = kScanMarker.size() * scanMarker;
  LineEntries entries;
  entries.hasToss = startsWith<kTossMarker>(head);
  entries.tossEntry = {line.data() + tossCut, line.size() - tossCut};
  entries.hasScan = scanMarker & !startsWith<kMessageBaseMarker>(head);
  entries.scanEntry = {line.data() + scanCut, line.size() - scanCut};
  return entries;
}

}  // namespace qvsum
