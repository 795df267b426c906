#include "report/area_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "report/list_stretches.h"
#include "report/name_hash.h"
#include "textio/line_reader.h"
#include "textio/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

constexpr int kListFile = 1;
// Distinct names held in the index before the list gives up on merging:
// beyond this, and beyond one name in eight entries, merging costs more
// memory than it saves.
constexpr std::uint64_t kMergeAllowance = 1 << 16;
// The first names found, counted by their position when a list file is
// read in pieces side by side.
constexpr std::size_t kMostKnown = 4096;

// Sorts references to names by their bytes: a most-significant-byte-first
// radix sort, in place, that looks at one byte of each name per level
// instead of comparing whole names again and again. The byte of each name
// at the current level is read once and kept beside it (two bytes a name
// of working memory). Names that end at a level come first; small groups,
// and groups that still agree after many bytes, are left to a comparison
// sort.
class ByteStringSort {
 public:
  // May throw std::bad_alloc.
  ByteStringSort(const NameArena& arena, std::size_t count) : arena_(arena), buckets_(new std::uint16_t[count]) {}

  void sort(NameArena::Ref* refs, std::size_t count) { sortFrom(refs, buckets_.get(), count, 0); }

 private:
  static constexpr std::size_t kBuckets = 257;  // the name's end, then each byte value
  static constexpr std::size_t kSmallGroup = 32;
  static constexpr std::size_t kMaxRadixDepth = 64;  // bounds the recursion

  // All of refs[0, count) agree on their first `depth` bytes.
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

bool AreaList::load(ListKind kind, std::uint64_t count) {
  kind_ = kind;
  expected_ = count;
  std::string_view listFile = filesOf(kind).listFile;
  files_.open(kListFile, listFile, OpenMode::Measure, Location::ListMeasureOpen);
  std::uint64_t length = files_.length(kListFile, Location::ListLength);
  files_.close(kListFile, Location::ListMeasureClose);
  if (length == 0) {
    removeFile(files_.os(), listFile, Location::ListRemoveEmpty);
    return false;
  }
  TextFile& list = files_.open(kListFile, listFile, OpenMode::Read, Location::ListReadOpen, true);
  try {
    ListStretches stretches(*this, count);
    list.forEachSpan(stretches, Location::ListReadLine, Location::ListReadLine);
    if (stretches.left() > 0) fatalError(error::kInputPastEnd, Location::ListReadLine);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::ListOutOfMemory);
  }
  files_.close(kListFile, Location::ListReadClose);
  return true;
}

void AreaList::addCounted(std::string_view name, std::uint64_t hash, std::uint64_t lines) {
  if (everyEntry_) {
    entries_.insert(entries_.end(), lines, arena_.add(name));
    return;
  }
  std::size_t position = find(name, hash);
  if (position != kNotKnown) {
    distinct_[position].entries += lines;
    return;
  }
  if (index_.empty()) growIndex();
  addDistinct(name, hash, lines);
}

void AreaList::addKnownLines(const NamePiece& piece) {
  const std::uint32_t* lines = piece.knownLines();
  for (std::size_t n = 0; n < piece.knownCount(); ++n) {
    if (!everyEntry_) {
      distinct_[n].entries += lines[n];
    } else if (lines[n] > 0) {  // counted before the list gave up merging
      entries_.insert(entries_.end(), lines[n], knownRefs_[n]);
    }
  }
}

std::size_t AreaList::knownCount() const { return std::min<std::size_t>(distinct_.size(), kMostKnown); }

std::size_t AreaList::find(std::string_view name, std::uint64_t hash) const {
  if (index_.empty()) return kNotKnown;
  std::uint64_t tag = hash & kTagBits;
  std::size_t mask = index_.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const IndexSlot& held = index_[slot];
    if (held.tagged == 0) return kNotKnown;
    // The slot holds the name's reference too, so a name is compared
    // without a look at the list of distinct names first.
    if ((held.tagged & kTagBits) == tag && NameArena::lengthOf(held.ref) == name.size() &&
        sameName(arena_.get(held.ref), name)) {
      return static_cast<std::size_t>((held.tagged & ~kTagBits) - 1);
    }
  }
}

void AreaList::addDistinct(std::string_view name, std::uint64_t hash, std::uint64_t lines) {
  if (distinct_.size() >= kMergeAllowance + expected_ / 8) {
    keepEveryEntry();
    entries_.insert(entries_.end(), lines, arena_.add(name));
    return;
  }
  distinct_.push_back({arena_.add(name), lines});
  if (2 * distinct_.size() > index_.size()) {
    growIndex();
    return;  // the new index holds it already
  }
  placeInIndex(index_, hash, distinct_.size() - 1);
}

void AreaList::placeInIndex(std::vector<IndexSlot>& index, std::uint64_t hash, std::size_t position) const {
  std::size_t mask = index.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (index[slot].tagged != 0) slot = (slot + 1) & mask;
  index[slot] = {(hash & kTagBits) | (position + 1), distinct_[position].ref};
}

void AreaList::growIndex() {
  std::vector<IndexSlot> bigger(std::max<std::size_t>(64, 2 * index_.size()));
  for (std::size_t i = 0; i < distinct_.size(); ++i) placeInIndex(bigger, hashName(arena_.get(distinct_[i].ref)), i);
  index_.swap(bigger);
}

void AreaList::keepEveryEntry() {
  entries_.reserve(static_cast<std::size_t>(expected_));
  for (const Distinct& name : distinct_) entries_.insert(entries_.end(), name.entries, name.ref);
  for (std::size_t n = 0; n < knownCount(); ++n) knownRefs_.push_back(distinct_[n].ref);
  std::vector<Distinct>().swap(distinct_);
  std::vector<IndexSlot>().swap(index_);
  everyEntry_ = true;
}

void AreaList::sort() {
  auto before = [this](NameArena::Ref left, NameArena::Ref right) {
    return arena_.get(left) < arena_.get(right);  // unsigned bytes, shorter first
  };
  if (everyEntry_) {
    ByteStringSort(arena_, entries_.size()).sort(entries_.data(), entries_.size());
  } else {
    std::sort(distinct_.begin(), distinct_.end(),
              [&before](const Distinct& left, const Distinct& right) { return before(left.ref, right.ref); });
  }
}

void AreaList::writeSorted() {
  TextFile& sorted = files_.open(kListFile, filesOf(kind_).sortedFile, OpenMode::Write, Location::SortedOpen);
  auto writeName = [&sorted](std::string_view name) {
    sorted.write(name, Location::SortedWrite);
    sorted.endLine(Location::SortedEndLine);
  };
  if (everyEntry_) {
    for (NameArena::Ref ref : entries_) writeName(arena_.get(ref));
  } else {
    for (const Distinct& name : distinct_) {
      sorted.writeLines(arena_.get(name.ref), name.entries, Location::SortedWrite);
    }
  }
  files_.close(kListFile, Location::SortedClose);
}

}  // namespace qvsum
