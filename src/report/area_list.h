// One kind's entries in memory: loaded from its list file (scan entries cut
// at their first "."), sorted in unsigned byte order, written to the sorted
// file. Only one list exists at a time.
//
// Logs repeat few area names millions of times, so equal names are stored
// once with their number of entries; the sorted file still gets one line
// per entry. When most names turn out distinct, the list keeps one
// reference per entry instead, so its memory stays within the names' own
// bytes plus 16 bytes a name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "report/name_piece.h"

#include "report/list_kind.h"
#include "report/name_arena.h"
#include "textio/file_table.h"

namespace qvsum {

class AreaList final : private KnownNames {
 public:
  explicit AreaList(FileTable& files) : files_(files) {}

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

  // An index entry: the name's hash tag in the upper half of `tagged`, its
  // position in `distinct_` + 1 below (0: a free slot); its reference.
  struct IndexSlot {
    std::uint64_t tagged = 0;
    NameArena::Ref ref = 0;
  };
  static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ull;

  friend class ListStretches;  // reads the list file into it
  // `lines` entries of one name.
  void addCounted(std::string_view name, std::uint64_t hash, std::uint64_t lines);
  void addDistinct(std::string_view name, std::uint64_t hash, std::uint64_t lines);
  // The first distinct names, by position; safe from several threads while
  // no name is added.
  static constexpr std::size_t kNotKnown = SIZE_MAX;
  // A piece's lines of known names, whether the list still merges or not.
  void addKnownLines(const NamePiece& piece);
  std::size_t knownCount() const override;
  std::size_t find(std::string_view name, std::uint64_t hash) const override;
  void placeInIndex(std::vector<IndexSlot>& index, std::uint64_t hash, std::size_t position) const;
  void growIndex();
  void keepEveryEntry();

  FileTable& files_;
  ListKind kind_ = ListKind::Toss;
  std::uint64_t expected_ = 0;
  NameArena arena_;
  // While names repeat: each distinct name once, found through `index_`.
  std::vector<Distinct> distinct_;
  std::vector<IndexSlot> index_;
  // Once they do not: a reference per entry.
  bool everyEntry_ = false;
  std::vector<NameArena::Ref> entries_;
  std::vector<NameArena::Ref> knownRefs_;  // of the names once known by position
};

}  // namespace qvsum
