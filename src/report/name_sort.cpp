#include "report/name_sort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace qvsum {
namespace {

constexpr std::size_t kBuckets = 257;  // the name's end, then each byte value
constexpr std::size_t kSmallGroup = 32;
constexpr std::size_t kMaxRadixDepth = 64;  // bounds the recursion

class RadixSort {
 public:
  RadixSort(const NameArena& arena, std::size_t count) : arena_(arena), buckets_(new std::uint16_t[count]) {}
  void sort(NameArena::Ref* refs, std::size_t count) { sortFrom(refs, buckets_.get(), count, 0); }

 private:
  // All of refs[0, count) agree on their first `depth` bytes. The byte of
  // each name at this depth is read once and kept beside it; small groups,
  // and groups that still agree after many bytes, go to a comparison sort.
  void sortFrom(NameArena::Ref* refs, std::uint16_t* buckets, std::size_t count, std::size_t depth) {
    if (count < kSmallGroup || depth >= kMaxRadixDepth) {
      std::sort(refs, refs + count, [this, depth](NameArena::Ref left, NameArena::Ref right) {
        return arena_.get(left).substr(depth) < arena_.get(right).substr(depth);
      });
      return;
    }
    std::size_t ends[kBuckets] = {};
    for (std::size_t i = 0; i < count; ++i) {
      std::string_view name = arena_.get(refs[i]);
      buckets[i] = depth < name.size() ? static_cast<std::uint16_t>(1 + static_cast<unsigned char>(name[depth])) : 0;
      ++ends[buckets[i]];
    }
    std::size_t next[kBuckets];
    std::size_t sum = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      next[bucket] = sum;
      sum += ends[bucket];
      ends[bucket] = sum;
    }
    // Each reference is moved straight to its bucket, exchanging it with the
    // one found there, until the one in hand belongs where it stands.
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      while (next[bucket] < ends[bucket]) {
        std::size_t at = next[bucket];
        NameArena::Ref held = refs[at];
        std::uint16_t home = buckets[at];
        while (home != bucket) {
          std::size_t there = next[home]++;
          std::swap(held, refs[there]);
          std::swap(home, buckets[there]);
        }
        refs[at] = held;
        buckets[at] = home;
        ++next[bucket];
      }
    }
    std::size_t start = ends[0];  // names that end here are all equal
    for (std::size_t bucket = 1; bucket < kBuckets; ++bucket) {
      if (ends[bucket] - start > 1) sortFrom(refs + start, buckets + start, ends[bucket] - start, depth + 1);
      start = ends[bucket];
    }
  }

  const NameArena& arena_;
  std::unique_ptr<std::uint16_t[]> buckets_;
};

}  // namespace

void sortNames(const NameArena& arena, NameArena::Ref* refs, std::size_t count) {
  RadixSort(arena, count).sort(refs, count);
}

}  // namespace qvsum
