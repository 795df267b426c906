/*
 * Counts the area names of one piece of a list file in tables that are cleared and used again for
 * the next piece. reserve() comes first, since count() relies on its room for marks and known
 * names. Each line's name is looked up among the list's known names, if there are any, and
 * otherwise goes into a small hash table.
 */
#include "report/name_piece.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "report/name_hash.h"
#include "textio/block_search.h"

namespace qvsum {

BlockMarks DotMarks::inBlock(const char* bytes) { return {bytesInBlock(bytes, '.', '.'), 0}; }

std::string_view scanAreaName(std::string_view entry, LineMarks dots) {
  if (entry.size() >= LineMarks::kExactlyMarked) return entry.substr(0, entry.find('.'));
  if (dots.first == 0) return entry;
  // The lowest set bit is the first dot: with bit 5 lowest, the name is bytes 0 to 4.
  return entry.substr(0, static_cast<std::size_t>(std::countr_zero(dots.first)));
}

NamePiece::NamePiece()
    : names_(new Name[kMostNames]),
      slots_(new std::uint16_t[kSlots]()),
      stops_(new std::uint32_t[line_stops::kBatch + line_stops::kBlock]) {}

bool NamePiece::countName(std::string_view name, std::uint64_t hash) {
  std::size_t mask = kSlots - 1;
  // At most 2048 of the 4096 slots fill, so each probe reaches a match or a free slot.
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    std::uint16_t held = slots_[slot];
    if (held == 0) {
      if (nameCount_ == kMostNames) return false;
      names_[nameCount_] = {name, hash, 1};
      slots_[slot] = static_cast<std::uint16_t>(++nameCount_);
      return true;
    }
    Name& known = names_[held - 1];
    if (known.hash == hash && sameName(known.name, name)) {
      ++known.lines;
      return true;
    }
  }
}


void NamePiece::reserve(std::size_t size, std::size_t known) {
  if (line_stops::marksFor(size) > markCapacity_) {
    markCapacity_ = std::bit_ceil(line_stops::marksFor(size));
    marks_.reset(new BlockMarks[markCapacity_]());
  }
  if (known > knownCapacity_) {
    // Rounded up, so 1000 known names get room for 1024; old counts are dropped, as count() clears
    // what it uses.
    knownCapacity_ = std::bit_ceil(known);
    knownLines_.reset(new std::uint32_t[knownCapacity_]);
  }
}

void NamePiece::count(ListKind kind, const char* bytes, std::size_t size, bool fileEnds, const KnownNames* known) {
  std::memset(slots_.get(), 0, kSlots * sizeof(slots_[0]));
  knownCount_ = known == nullptr ? 0 : std::min(known->knownCount(), knownCapacity_);
  if (knownCount_ > 0) std::memset(knownLines_.get(), 0, knownCount_ * sizeof(knownLines_[0]));
  nameCount_ = 0;
  lines_ = 0;
  counted_ = true;
  ending_ = eachName(kind, bytes, size, fileEnds, [&](std::string_view name) {
    ++lines_;
    // After an overflow the lines are still counted, but no more names.
    if (!counted_) return;
    std::uint64_t hash = hashName(name);
    if (knownCount_ > 0) {
      std::size_t position = known->find(name, hash);
      // SIZE_MAX and positions beyond the reserved room both fail here, and such names are counted
      // by name.
      if (position < knownCount_) {
        ++knownLines_[position];
        return;
      }
    }
    if (!countName(name, hash)) counted_ = false;
  });
}

}  // namespace qvsum
