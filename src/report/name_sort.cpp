#include "report/name_sort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace qvsum {
namespace {

constexpr std::size_t kBuckets = 257;  // the name's end, then each byte value
constexpr std::size_t kSmallGroup = 32;
constexpr std::size_t kMaxRadixDepth = 64;  // then whole names are compared

// A run of references that agree on their first `depth` bytes.
struct Group {
  std::size_t start;
  std::size_t count;
  std::size_t depth;
};

// Groups wait in a list on the heap instead of on the call stack, whose
// size is small and fixed: names alike in their first bytes, however many,
// need no more of it than any others.
class RadixSort {
 public:
  RadixSort(const NameArena& arena, NameArena::Ref* refs, std::size_t count)
      : arena_(arena), refs_(refs), buckets_(new std::uint16_t[count]) {
    if (count > 1) waiting_.push_back({0, count, 0});
  }

  void sort() {
    while (!waiting_.empty()) {
      Group group = waiting_.back();
      waiting_.pop_back();
      if (group.count < kSmallGroup || group.depth >= kMaxRadixDepth) {
        compareWhole(group);
      } else {
        split(group);
      }
    }
  }

 private:
  void compareWhole(const Group& group) {
    NameArena::Ref* refs = refs_ + group.start;
    std::size_t depth = group.depth;
    std::sort(refs, refs + group.count, [this, depth](NameArena::Ref left, NameArena::Ref right) {
      return arena_.get(left).substr(depth) < arena_.get(right).substr(depth);
    });
  }

  // Puts the group in order of its names' byte at its depth (a name that
  // ends there first), and lists each part of more than one name for the
  // next byte.
  void split(const Group& group) {
    NameArena::Ref* refs = refs_ + group.start;
    std::uint16_t* buckets = buckets_.get() + group.start;
    countBytes(refs, buckets, group, ends_);
    std::size_t sum = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      next_[bucket] = sum;
      sum += ends_[bucket];
      ends_[bucket] = sum;
    }
    moveToBuckets(refs, buckets, ends_, next_);
    std::size_t start = ends_[0];  // names that end here are all equal
    for (std::size_t bucket = 1; bucket < kBuckets; ++bucket) {
      if (ends_[bucket] - start > 1) waiting_.push_back({group.start + start, ends_[bucket] - start, group.depth + 1});
      start = ends_[bucket];
    }
  }

  // The arrays handed to the next two never overlap. Told so (__restrict)
  // and kept out of line, where the compiler takes that at its word, it
  // need not read a count again after each store of a reference.

  // The byte of each name at the group's depth is read once and kept
  // beside it.
  [[gnu::noinline]] void countBytes(const NameArena::Ref* __restrict refs, std::uint16_t* __restrict buckets,
                                    const Group& group, std::size_t* __restrict ends) const {
    std::fill(ends, ends + kBuckets, 0);
    for (std::size_t i = 0; i < group.count; ++i) {
      std::string_view name = arena_.get(refs[i]);
      std::size_t depth = group.depth;
      buckets[i] = depth < name.size() ? static_cast<std::uint16_t>(1 + static_cast<unsigned char>(name[depth])) : 0;
      ++ends[buckets[i]];
    }
  }

  // Each reference is moved straight to its bucket, exchanging it with the
  // one found there, until the one in hand belongs where it stands.
  [[gnu::noinline]] static void moveToBuckets(NameArena::Ref* __restrict refs, std::uint16_t* __restrict buckets,
                                              const std::size_t* __restrict ends, std::size_t* __restrict next) {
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
  }

  const NameArena& arena_;
  NameArena::Ref* refs_;
  std::unique_ptr<std::uint16_t[]> buckets_;
  std::vector<Group> waiting_;
  std::size_t ends_[kBuckets];  // of the group being split
  std::size_t next_[kBuckets];
};

}  // namespace

void sortNames(const NameArena& arena, NameArena::Ref* refs, std::size_t count) {
  std::make_unique<RadixSort>(arena, refs, count)->sort();
}

}  // namespace qvsum
