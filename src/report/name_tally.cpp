#include "report/name_tally.h"

#include <cstring>

#include "report/name_hash.h"

namespace qvsum {

NameTally::NameTally() : names_(new Name[kMostNames]), slots_(new std::uint16_t[kSlots]()) {}

void NameTally::count(const LineBatch& batch, ListKind kind) noexcept {
  std::memset(slots_.get(), 0, kSlots * sizeof slots_[0]);
  size_ = 0;
  lines_ = 0;
  complete_ = true;
  longLine_ = false;
  LineCursor lines(batch);
  for (std::string_view line : lines) {
    ++lines_;
    if (!add(areaName(line, kind))) {
      complete_ = false;
      return;
    }
  }
  longLine_ = lines.stoppedAtLongLine();
}

bool NameTally::add(std::string_view name) {
  std::uint64_t hash = hashName(name);
  std::size_t mask = kSlots - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    std::uint16_t held = slots_[slot];
    if (held == 0) {
      if (size_ == kMostNames) return false;
      names_[size_] = {name, hash, 1};
      slots_[slot] = static_cast<std::uint16_t>(++size_);
      return true;
    }
    Name& known = names_[held - 1];
    if (known.hash == hash && sameName(known.text, name)) {
      ++known.lines;
      return true;
    }
  }
}

}  // namespace qvsum
