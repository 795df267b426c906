// What a log line contributes: a toss entry (the line held "Processing
// Message in"), a scan entry (it held "Scanning " but not "Scanning Message
// Base"), both, or nothing. The entries are views into the line.
#pragma once

#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/line_reader.h"

namespace qvsum {

inline constexpr std::string_view kTossMarker = "Processing Message in";
inline constexpr std::string_view kTossPrefix = "Processing Message in ";
inline constexpr std::string_view kScanMarker = "Scanning ";
inline constexpr std::string_view kMessageBaseMarker = "Scanning Message Base";

struct LineEntries {
  bool hasToss = false;
  bool hasScan = false;
  std::string_view tossEntry;
  std::string_view scanEntry;
};

// `line` as read, leading blanks included.
LineEntries classifyLine(std::string_view line);

// Marks the positions where a marker may start, for a line reader: first
// where "Pr" starts (the toss marker), second where "Sc" starts (the scan
// and message-base markers).
struct MarkerStarts {
  static constexpr bool kMarks = true;
  static BlockMarks inBlock(const char* bytes) {
#if defined(__SSE2__)
    const __m128i p = _mm_set1_epi8('P');
    const __m128i r = _mm_set1_epi8('r');
    const __m128i s = _mm_set1_epi8('S');
    const __m128i c = _mm_set1_epi8('c');
    BlockMarks marks;
#pragma GCC unroll 4
    for (int part = 0; part < 4; ++part) {
      __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part + 1));
      __m128i toss = _mm_and_si128(_mm_cmpeq_epi8(here, p), _mm_cmpeq_epi8(next, r));
      __m128i scan = _mm_and_si128(_mm_cmpeq_epi8(here, s), _mm_cmpeq_epi8(next, c));
      marks.first |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(toss))} << (16 * part);
      marks.second |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(scan))} << (16 * part);
    }
    return marks;
#else
    BlockMarks marks;
    for (int i = 0; i < 64; ++i) {
      if (bytes[i] == 'P' && bytes[i + 1] == 'r') marks.first |= std::uint64_t{1} << i;
      if (bytes[i] == 'S' && bytes[i + 1] == 'c') marks.second |= std::uint64_t{1} << i;
    }
    return marks;
#endif
  }
};

// What classifyLine(line) gives, knowing the line's MarkerStarts marks: a
// line with none holds no marker, and the usual lines (one marker, at the
// start) are told apart with little more than a comparison.
LineEntries classifyMarkedLineSlowly(std::string_view line, LineMarks marks);
inline LineEntries classifyMarkedLine(std::string_view line, LineMarks marks) {
  if (marks.first == 0 && marks.second == 0) return {};
  return classifyMarkedLineSlowly(line, marks);
}

}  // namespace qvsum
