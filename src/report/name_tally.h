// The area names of one batch of a list file, tallied apart from the
// list's counts (NameCounts) so that batches can be tallied side by side:
// each distinct name once, in the order it first came, with its hash and
// its number of lines. A batch of too many distinct names is left for the
// counts to take line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "report/area_name.h"
#include "report/list_kind.h"
#include "report/name_hash.h"
#include "textio/line_source.h"

namespace qvsum {

class NameTally {
 public:
  struct Name {
    std::string_view text;  // in the batch
    std::uint64_t hash;
    std::uint64_t lines;
  };
  static constexpr std::size_t kMostNames = 2048;

  NameTally();  // may throw std::bad_alloc

  // Counts the area names of the batch's lines, hashed with `key`. On any
  // thread.
  void count(const LineBatch& batch, ListKind kind, const NameKey& key) noexcept;

  // False when the batch held more than kMostNames distinct names: then
  // nothing else here counts.
  bool complete() const { return complete_; }
  std::uint64_t lines() const { return lines_; }
  bool stoppedAtLongLine() const { return longLine_; }
  const Name* begin() const { return names_.get(); }
  const Name* end() const { return names_.get() + size_; }

 private:
  static constexpr int kSlotBits = 12;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;  // twice kMostNames
  bool add(std::string_view name, const NameKey& key);
  // A name not counted yet, into the free `slot`; false when there is no
  // room for it.
  bool addNew(std::string_view name, std::uint64_t hash, std::size_t slot);

  std::unique_ptr<Name[]> names_;
  std::unique_ptr<std::uint16_t[]> slots_;  // position in names_ + 1; 0: free
  std::size_t size_ = 0;
  std::uint64_t lines_ = 0;
  bool complete_ = true;
  bool longLine_ = false;
};

}  // namespace qvsum
