#include "report/area_list.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "report/name_hash.h"
#include "report/name_sort.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

constexpr int kListFile = 1;
// Distinct names held once before the list gives up on merging: beyond
// this, and beyond one name in eight entries, merging costs more memory
// than it saves.
constexpr std::uint64_t kMergeAllowance = 1 << 16;
constexpr std::size_t kNotFound = SIZE_MAX;

}  // namespace

// A batch of a list file and its names, counted on any thread.
struct AreaList::ListSlot {
  explicit ListSlot(LineBatch batch) : lines(std::move(batch)) {}
  LineBatch lines;
  NameTally names;
};

bool AreaList::load(ListKind kind, std::uint64_t count) {
  kind_ = kind;
  expected_ = count;
  std::string_view listFile = filesOf(kind).listFile;
  // An empty list file: the kind is dropped.
  files_.open(kListFile, listFile, OpenMode::Measure, Location::ListMeasureOpen);
  std::uint64_t length = files_.length(kListFile, Location::ListLength);
  files_.close(kListFile, Location::ListMeasureClose);
  if (length == 0) {
    removeFile(files_.os(), listFile, Location::ListRemoveEmpty);
    return false;
  }

  // Exactly `count` lines, each one's area name added; none after them is
  // looked at. The batches' names are counted side by side and added in
  // order.
  TextFile& list = files_.open(kListFile, listFile, OpenMode::Read, Location::ListReadOpen);
  LineSource& lines = list.lines(Location::ListReadLine);
  std::uint64_t left = count;
  try {
    std::vector<ListSlot> slots;
    std::size_t slotCount = map_.threads() > 1 ? 2 * map_.threads() : 1;
    slots.reserve(slotCount);
    for (std::size_t i = 0; i < slotCount; ++i) slots.emplace_back(lines.makeBatch());
    if (left > 0) {
      map_.run(
          slots.size(),
          [&](std::size_t slot) { return lines.claim(slots[slot].lines, Location::ListReadLine, Location::ListReadLine); },
          [&](std::size_t slot) noexcept {
            lines.read(slots[slot].lines);
            slots[slot].names.count(slots[slot].lines, kind, key_);
          },
          [&](std::size_t slot) {
            left -= take(slots[slot], left, lines);
            return left > 0 && lines.finishBatch(slots[slot].lines, Location::ListReadLine, Location::ListReadLine);
          });
    }
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::ListOutOfMemory);
  }
  if (left > 0) fatalError(error::kInputPastEnd, Location::ListReadLine, listFile);
  files_.close(kListFile, Location::ListReadClose);
  return true;
}

inline void AreaList::add(std::string_view name, std::uint64_t hash, std::uint64_t lines) {
  if (everyEntry_ || !merge(name, hash, lines)) entries_.insert(entries_.end(), lines, arena_.add(name));
}

std::uint64_t AreaList::take(ListSlot& slot, std::uint64_t left, const LineSource& source) {
  const NameTally& names = slot.names;
  std::uint64_t taken = 0;
  bool longLine;
  if (names.complete() && names.lines() <= left) {
    for (const NameTally::Name& name : names) add(name.text, name.hash, name.lines);
    taken = names.lines();
    longLine = names.stoppedAtLongLine();
  } else {  // the count ends within the batch, or it has too many names to count apart
    LineCursor lines(slot.lines);
    std::string_view line;
    for (; taken < left && lines.next(line); ++taken) {
      std::string_view name = areaName(line, kind_);
      add(name, everyEntry_ ? 0 : hashName(name, key_), 1);  // once every entry is kept, none is looked up
    }
    longLine = lines.stoppedAtLongLine();
  }
  source.throwIfStoppedAtLongLine(taken < left && longLine, Location::ListReadLine);
  return taken;
}

inline std::size_t AreaList::find(std::string_view name, std::uint64_t hash) const {
  if (index_.empty()) return kNotFound;
  std::uint32_t tag = static_cast<std::uint32_t>(hash);
  std::size_t mask = index_.size() - 1;
  for (std::size_t slot = slotOf(hash, std::countr_zero(index_.size()));; slot = (slot + 1) & mask) {
    const IndexSlot& held = index_[slot];
    if (held.position == 0) return kNotFound;
    if (held.tag == tag && sameName(arena_.get(distinct_[held.position - 1].ref), name)) return held.position - 1;
  }
}

bool AreaList::merge(std::string_view name, std::uint64_t hash, std::uint64_t lines) {
  if (std::size_t position = find(name, hash); position != kNotFound) {
    distinct_[position].entries += lines;
    return true;
  }
  if (distinct_.size() < kMergeAllowance + expected_ / 8) {
    distinct_.push_back({arena_.add(name), lines});
    if (2 * distinct_.size() > index_.size()) {
      growIndex();  // the new index holds it already
    } else {
      placeInIndex(index_, hash, distinct_.size() - 1);
    }
    return true;
  }
  keepEveryEntry();
  return false;
}

void AreaList::placeInIndex(std::vector<IndexSlot>& index, std::uint64_t hash, std::size_t position) const {
  std::size_t mask = index.size() - 1;
  std::size_t slot = slotOf(hash, std::countr_zero(index.size()));
  while (index[slot].position != 0) slot = (slot + 1) & mask;
  index[slot] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(position + 1)};
}

void AreaList::growIndex() {
  std::vector<IndexSlot> bigger(std::max<std::size_t>(64, 2 * index_.size()));
  for (std::size_t i = 0; i < distinct_.size(); ++i) placeInIndex(bigger, hashName(arena_.get(distinct_[i].ref), key_), i);
  index_.swap(bigger);
}

void AreaList::keepEveryEntry() {
  entries_.reserve(static_cast<std::size_t>(expected_));
  for (const Distinct& name : distinct_) entries_.insert(entries_.end(), name.entries, name.ref);
  std::vector<Distinct>().swap(distinct_);
  std::vector<IndexSlot>().swap(index_);
  everyEntry_ = true;
}

void AreaList::sort() {
  if (everyEntry_) {
    sortNames(arena_, entries_.data(), entries_.size());
    return;
  }
  std::sort(distinct_.begin(), distinct_.end(), [this](const Distinct& left, const Distinct& right) {
    return arena_.get(left.ref) < arena_.get(right.ref);  // unsigned bytes, shorter first
  });
}

void AreaList::writeSorted() {
  TextFile& sorted = files_.open(kListFile, filesOf(kind_).sortedFile, OpenMode::Write, Location::SortedOpen);
  if (everyEntry_) {
    for (NameArena::Ref ref : entries_) {
      sorted.write(arena_.get(ref), Location::SortedWrite);
      sorted.endLine(Location::SortedEndLine);
    }
  } else {
    for (const Distinct& name : distinct_) writeCopies(sorted, arena_.get(name.ref), name.entries);
  }
  files_.close(kListFile, Location::SortedClose);
}

// A name repeated a million times is a million equal lines: they are made
// by doubling the first copy in a buffer, and written a buffer at a time.
void AreaList::writeCopies(TextFile& sorted, std::string_view name, std::uint64_t times) {
  constexpr std::size_t kCopiesBuffer = 64 * 1024;
  std::size_t lineSize = name.size() + 2;
  std::uint64_t copiesInBuffer = std::min<std::uint64_t>(times, kCopiesBuffer / lineSize);
  if (copiesInBuffer < 2) {
    for (std::uint64_t n = 0; n < times; ++n) {
      sorted.write(name, Location::SortedWrite);
      sorted.endLine(Location::SortedEndLine);
    }
    return;
  }
  copies_.assign(name);
  copies_ += "\r\n";
  std::size_t wanted = static_cast<std::size_t>(copiesInBuffer) * lineSize;
  while (copies_.size() < wanted) copies_.append(copies_, 0, std::min(copies_.size(), wanted - copies_.size()));
  for (; times >= copiesInBuffer; times -= copiesInBuffer) sorted.write(copies_, Location::SortedWrite);
  sorted.write(std::string_view(copies_).substr(0, static_cast<std::size_t>(times) * lineSize), Location::SortedWrite);
}

}  // namespace qvsum
