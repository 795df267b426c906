#include "logpass/line_classifier.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/byte_words.h"

namespace qvsum {
namespace {

// Every marker begins with one of two byte pairs: "Pr" (the toss marker
// and prefix) or "Sc" (the scan and message-base markers). A line is looked
// at once, in windows of 64 positions, for both pairs; only where a pair
// starts is a whole marker compared.
static_assert(kTossMarker.starts_with("Pr") && kTossPrefix.starts_with(kTossMarker));
static_assert(kScanMarker.starts_with("Sc") && kMessageBaseMarker.starts_with(kScanMarker));

constexpr std::size_t kWindow = 64;
// The widest window looked at in one go: 64 starting positions, plus the
// byte after the last.
constexpr std::size_t kWindowBytes = kWindow + 1;
constexpr std::size_t kPiece = 16;

// Where the markers may start within one window of a line.
struct Candidates {
  std::uint64_t toss = 0;  // "Pr"
  std::uint64_t scan = 0;  // "Sc"
};

#if defined(__SSE2__)
// For 17 <= size: the starting positions [0, min(size - 1, 64)) of `bytes`.
// Always four pieces of 16 positions, the later ones moved back so that no
// byte past `size` is read (they then repeat positions, which is harmless):
// no branch depends on the line.
Candidates pairsIn(const char* bytes, std::size_t size) {
  const __m128i p = _mm_set1_epi8('P');
  const __m128i r = _mm_set1_epi8('r');
  const __m128i s = _mm_set1_epi8('S');
  const __m128i c = _mm_set1_epi8('c');
  std::size_t last = size - (kPiece + 1);
  Candidates found;
  for (std::size_t piece = 0; piece < kWindow / kPiece; ++piece) {
    std::size_t offset = std::min(piece * kPiece, last);
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset + 1));
    __m128i toss = _mm_and_si128(_mm_cmpeq_epi8(here, p), _mm_cmpeq_epi8(next, r));
    __m128i scan = _mm_and_si128(_mm_cmpeq_epi8(here, s), _mm_cmpeq_epi8(next, c));
    found.toss |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(toss))) << offset;
    found.scan |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(scan))) << offset;
  }
  return found;
}
#else
Candidates pairsIn(const char* bytes, std::size_t size) {
  Candidates found;
  for (std::size_t i = 0; i + 1 < size && i < kWindow; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (bytes[i] == 'P' && bytes[i + 1] == 'r') found.toss |= bit;
    if (bytes[i] == 'S' && bytes[i + 1] == 'c') found.scan |= bit;
  }
  return found;
}
#endif

Candidates candidatesAt(std::string_view line, std::size_t window) {
  std::size_t size = std::min(kWindowBytes, line.size() - window);
  const char* bytes = line.data() + window;
  if (size < kPiece + 1) {  // short: look at a copy padded with zeros
    char padded[2 * kPiece] = {};
    std::memcpy(padded, bytes, size);
    return pairsIn(padded, sizeof padded);
  }
  return pairsIn(bytes, size);
}

// Finds markers in one line, window by window, each window looked at once
// however many markers are asked for.
class MarkerSearch {
 public:
  explicit MarkerSearch(std::string_view line) : line_(line), first_(candidatesAt(line, 0)) {}

  // The first position at or after `from` where `Marker` starts; npos when
  // there is none. Calls go forward: `from` never lies in a window before
  // the one a previous call ended in.
  template <const std::string_view& Marker, std::uint64_t Candidates::*Kind>
  std::size_t find(std::size_t from) {
    while (window_ < line_.size()) {
      std::uint64_t mask = current_.*Kind;
      if (from > window_) mask &= from - window_ >= kWindow ? 0 : ~std::uint64_t{0} << (from - window_);
      for (; mask != 0; mask &= mask - 1) {
        std::size_t position = window_ + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (line_.substr(position).starts_with(Marker)) return position;
      }
      window_ += kWindow;
      if (window_ < line_.size()) current_ = candidatesAt(line_, window_);
    }
    return std::string_view::npos;
  }

  // Back to the first window, for a search of the other kind.
  void restart() {
    window_ = 0;
    current_ = first_;
  }

 private:
  std::string_view line_;
  Candidates first_;
  Candidates current_ = first_;
  std::size_t window_ = 0;
};

// Removes whole copies of `Prefix` from the start, as long as there are any.
template <const std::string_view& Prefix>
std::string_view withoutLeading(std::string_view text) {
  while (text.starts_with(Prefix)) text.remove_prefix(Prefix.size());
  return text;
}

// Word-wide comparisons of a text known to be long enough.
template <const std::string_view& Text, std::size_t At>
std::uint64_t wordDifferenceAt(const char* bytes) {
  static_assert(At + 8 <= Text.size());
  return loadWord(bytes + At) ^ loadWord(Text.data() + At);
}

bool startsWithTossPrefix(const char* bytes) {  // 22 bytes
  return (wordDifferenceAt<kTossPrefix, 0>(bytes) | wordDifferenceAt<kTossPrefix, 8>(bytes) |
          wordDifferenceAt<kTossPrefix, 14>(bytes)) == 0;
}
bool startsWithScanMarker(const char* bytes) {  // 9 bytes
  return (wordDifferenceAt<kScanMarker, 0>(bytes) | wordDifferenceAt<kScanMarker, 1>(bytes)) == 0;
}
bool startsWithMessageBase(const char* bytes) {  // 21 bytes
  return (wordDifferenceAt<kMessageBaseMarker, 0>(bytes) | wordDifferenceAt<kMessageBaseMarker, 8>(bytes) |
          wordDifferenceAt<kMessageBaseMarker, 13>(bytes)) == 0;
}
static_assert(kTossPrefix.size() == 22 && kScanMarker.size() == 9 && kMessageBaseMarker.size() == 21);

// Lines with more leading blanks than this take the general way.
constexpr std::size_t kMaxFastBlanks = 8;

// The leading blanks of `line`, counted in one go when it has 8 bytes or
// more; kMaxFastBlanks when there are that many or more.
std::size_t leadingBlanks(std::string_view line) {
  if (line.size() < 8) {
    std::size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    return blanks;
  }
  std::uint64_t others = loadWord(line.data()) ^ 0x2020202020202020ull;  // zero bytes where blanks are
  return static_cast<std::size_t>(std::countr_zero(others)) / 8;
}

}  // namespace

LineEntries classifyLine(std::string_view line) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  line.remove_prefix(blanks);

  LineEntries entries;
  if (line.size() < kScanMarker.size()) return entries;  // too short for any marker
  MarkerSearch search(line);

  std::size_t rest = 0;  // where the line as left by the toss test starts
  if (search.find<kTossMarker, &Candidates::toss>(0) != std::string_view::npos) {
    std::string_view left = withoutLeading<kTossPrefix>(line);  // the scan test sees the line as left here
    rest = line.size() - left.size();
    entries.hasToss = true;
    entries.tossEntry = left;
  }

  // The scan test looks only at what the toss test left; a message-base
  // marker, which begins with the scan marker, can only lie at or after
  // the first scan marker, so its search goes on from there.
  search.restart();
  std::size_t scanAt = search.find<kScanMarker, &Candidates::scan>(rest);
  if (scanAt != std::string_view::npos &&
      search.find<kMessageBaseMarker, &Candidates::scan>(scanAt) == std::string_view::npos) {
    entries.hasScan = true;
    entries.scanEntry = withoutLeading<kScanMarker>(line.substr(rest));
  }
  return entries;
}

LineEntries classifyMarkedLineSlowly(std::string_view line, LineMarks marks) {
  // The usual lines are told apart without a branch on what they hold: a
  // log mixes its kinds of lines at random, and every branch on the kind
  // would be guessed wrong half the time.
  std::size_t blanks = leadingBlanks(line);
  if (blanks < kMaxFastBlanks && line.size() - blanks >= kTossPrefix.size()) {
    std::string_view text = line.substr(blanks);
    std::uint64_t start = std::uint64_t{1} << blanks;
    bool tossPrefix = startsWithTossPrefix(text.data());
    bool scanMarker = startsWithScanMarker(text.data());
    // One toss marker, at the start, and no scan marker anywhere.
    bool toss = (marks.first == start) & (marks.second == 0) & tossPrefix;
    // No toss marker, and one scan marker, at the start.
    bool scan = (marks.first == 0) & (marks.second == start) & scanMarker;
    if (toss | scan) {
      LineEntries entries;
      entries.hasToss = toss;
      bool messageBase = startsWithMessageBase(text.data());
      entries.hasScan = scan & !messageBase;
      entries.tossEntry = text.substr(kTossPrefix.size());
      entries.scanEntry = text.substr(kScanMarker.size());
      return entries;
    }
  }
  return classifyLine(line);
}

}  // namespace qvsum
