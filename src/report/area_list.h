// One kind's entries in memory: loaded from its list file (scan entries cut
// at their first "."), sorted in unsigned byte order, written to the sorted
// file one line per entry. Only one list exists at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/parallel_map.h"
#include "report/list_kind.h"
#include "report/name_counts.h"
#include "report/name_hash.h"
#include "textio/file_table.h"

namespace qvsum {

class AreaList {
 public:
  // Names are hashed with `key`, the run's own.
  AreaList(FileTable& files, ParallelMap& map, const NameKey& key) : files_(files), names_(map, key) {}

  // False (and the list file deleted) when the list file is empty. Reads
  // exactly `count` lines; fewer in the file end the run with the
  // read-past-end error.
  bool load(ListKind kind, std::uint64_t count);
  void sort();
  void writeSorted();

 private:
  void writeLines(TextFile& sorted, std::string_view name, std::uint64_t times);
  void writeDoubledCopies(TextFile& sorted, std::string_view name, std::uint64_t times);

  FileTable& files_;
  ListKind kind_ = ListKind::Toss;
  NameCounts names_;
  std::string copies_;  // of one name's line, for writeSorted
};

}  // namespace qvsum
