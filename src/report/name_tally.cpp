#include "report/name_tally.h"

#include <cstring>

namespace qvsum {

NameTally::NameTally() : names_(new Name[kMostNames]), slots_(new std::uint16_t[kSlots]()) {}

// On every line: kept inline in the loop, all but the adding of a name not
// seen yet in the batch.
[[gnu::always_inline]] inline bool NameTally::add(std::string_view name, const NameKey& key) {
  NameWords words = nameWords(name);
  std::uint64_t hash = hashName(name, words, key);
  std::size_t mask = kSlots - 1;
  for (std::size_t slot = slotOf(hash, kSlotBits);; slot = (slot + 1) & mask) {
    std::uint16_t held = slots_[slot];
    if (held == 0) return addNew(name, hash, slot);
    Name& known = names_[held - 1];
    if (known.hash == hash && sameName(known.text, name, words)) {
      ++known.lines;
      return true;
    }
  }
}

bool NameTally::addNew(std::string_view name, std::uint64_t hash, std::size_t slot) {
  if (size_ == kMostNames) return false;
  names_[size_] = {name, hash, 1};
  slots_[slot] = static_cast<std::uint16_t>(++size_);
  return true;
}

void NameTally::count(const LineBatch& batch, ListKind kind, const NameKey& sharedKey) noexcept {
  const NameKey key = sharedKey;  // kept apart from the tables written in the loop
  std::memset(slots_.get(), 0, kSlots * sizeof slots_[0]);
  size_ = 0;
  lines_ = 0;
  complete_ = true;
  longLine_ = false;
  LineCursor lines(batch);
  for (std::string_view line : lines) {
    if (!add(areaName(line, kind), key)) {
      complete_ = false;
      return;
    }
  }
  longLine_ = lines.stoppedAtLongLine();
  for (const Name& name : *this) lines_ += name.lines;
}

}  // namespace qvsum
