// One kind's entries in memory: loaded from its list file (scan entries cut
// at their first "."), sorted in unsigned byte order, written to the sorted
// file. Only one list exists at a time.
//
// Logs repeat few area names millions of times, so equal names are held
// once with their number of entries; the sorted file still gets one line
// per entry. When most names turn out distinct, the list holds one
// reference per entry instead, so its memory stays within the names' own
// bytes plus 16 bytes a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parallel_map.h"
#include "report/list_kind.h"
#include "report/name_arena.h"
#include "report/name_hash.h"
#include "report/name_tally.h"
#include "textio/file_table.h"

namespace qvsum {

class AreaList {
 public:
  // Names are hashed with `key`, the run's own.
  AreaList(FileTable& files, ParallelMap& map, const NameKey& key) : files_(files), map_(map), key_(key) {}

  // False (and the list file deleted) when the list file is empty. Reads
  // exactly `count` lines; fewer in the file end the run with error 62.
  bool load(ListKind kind, std::uint64_t count);
  void sort();
  void writeSorted();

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
  struct ListSlot;

  // A batch's names, of at most `left` of its lines; gives how many lines
  // it took.
  std::uint64_t take(ListSlot& slot, std::uint64_t left, const LineSource& source);
  // `lines` entries of one name.
  void add(std::string_view name, std::uint64_t hash, std::uint64_t lines);
  // Counts them with the name's earlier entries; false (and every entry
  // kept from now on) once there are too many distinct names to merge.
  bool merge(std::string_view name, std::uint64_t hash, std::uint64_t lines);
  std::size_t find(std::string_view name, std::uint64_t hash) const;
  void placeInIndex(std::vector<IndexSlot>& index, std::uint64_t hash, std::size_t position) const;
  void growIndex();
  void keepEveryEntry();
  void writeCopies(TextFile& sorted, std::string_view name, std::uint64_t times);

  FileTable& files_;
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
  std::string copies_;  // of one name's line, for writeSorted
};

}  // namespace qvsum
