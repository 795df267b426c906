// The area names of one list file, counted, in one arena that owns their
// bytes. The file is read in batches whose names are tallied side by side
// (NameTally) and added in file order.
//
// Logs repeat few area names millions of times, so while names repeat each
// distinct name is held once with its number of entries, found through a
// hash index. When most names turn out distinct, merging would cost more
// memory than it saves, so the counts switch for good to one reference per
// entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/parallel_map.h"
#include "report/list_kind.h"
#include "report/name_arena.h"
#include "report/name_hash.h"
#include "report/name_tally.h"
#include "textio/line_source.h"

namespace qvsum {

class NameCounts {
 public:
  // Names are hashed with `key`, the run's own.
  NameCounts(ParallelMap& map, const NameKey& key) : map_(map), key_(key) {}

  // Counts the area names of the first `count` lines of `lines`, read in
  // the batches it makes; none after them is looked at. Gives how
  // many lines there were, fewer than `count` only when the file ended
  // first. A line too long ends the run; may throw std::bad_alloc.
  std::uint64_t read(LineSource& lines, ListKind kind, std::uint64_t count);

  // Into unsigned byte order, a name that begins another first. May throw
  // std::bad_alloc.
  void sort();

  // `visit(name, entries)` for each name in the counts' order, equal names
  // given together or one after another.
  template <class Visit>
  void forEachName(Visit visit) const;

 private:
  struct Distinct {
    NameArena::Ref ref;
    std::uint64_t entries;
  };
  // Where a distinct name is found: the lower half of its hash (its slot
  // comes from the upper half), and its position in distinct_ + 1 (0: a
  // free slot).
  struct IndexSlot {
    std::uint32_t tag = 0;
    std::uint32_t position = 0;
  };
  struct Batch;

  // A batch's names, of at most `left` of its lines; gives how many lines
  // it took.
  std::uint64_t take(const Batch& batch, std::uint64_t left, const LineSource& source);
  // `lines` entries of one name.
  void add(std::string_view name, std::uint64_t hash, std::uint64_t lines);
  // Counts them with the name's earlier entries; false (and every entry
  // kept from now on) once there are too many distinct names to merge.
  bool merge(std::string_view name, std::uint64_t hash, std::uint64_t lines);
  std::size_t find(std::string_view name, std::uint64_t hash) const;
  void placeInIndex(std::vector<IndexSlot>& index, std::uint64_t hash, std::size_t position) const;
  void growIndex();
  void keepEveryEntry();

  ParallelMap& map_;
  const NameKey key_;
  ListKind kind_ = ListKind::Toss;
  std::uint64_t expected_ = 0;
  NameArena arena_;
  // While names repeat: each distinct name once, found through index_.
  std::vector<Distinct> distinct_;
  std::vector<IndexSlot> index_;
  // Once they do not: a reference per entry.
  bool everyEntry_ = false;
  std::vector<NameArena::Ref> entries_;
};

template <class Visit>
void NameCounts::forEachName(Visit visit) const {
  if (everyEntry_) {
    for (NameArena::Ref ref : entries_) visit(arena_.get(ref), std::uint64_t{1});
  } else {
    for (const Distinct& name : distinct_) visit(arena_.get(name.ref), name.entries);
  }
}

}  // namespace qvsum
