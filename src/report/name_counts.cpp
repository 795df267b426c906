#include "report/name_counts.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/error_numbers.h"
#include "report/area_name.h"
#include "report/name_sort.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

// Distinct names held once before the counts give up on merging: beyond
// this, and beyond one name in eight entries, merging costs more memory
// than it saves.
constexpr std::uint64_t kMergeAllowance = 1 << 16;
constexpr std::size_t kNotFound = SIZE_MAX;

}  // namespace

// A batch of the list file and its names, tallied on any thread.
struct NameCounts::Batch {
  explicit Batch(LineBatch batch) : lines(std::move(batch)) {}
  LineBatch lines;
  NameTally names;
};

std::uint64_t NameCounts::read(LineSource& lines, ListKind kind, std::uint64_t count) {
  kind_ = kind;
  expected_ = count;
  std::uint64_t left = count;
  std::vector<Batch> batches;
  std::size_t batchCount = map_.threads() > 1 ? 2 * map_.threads() : 1;
  batches.reserve(batchCount);
  for (std::size_t i = 0; i < batchCount; ++i) batches.emplace_back(lines.makeBatch());
  if (left > 0) {
    map_.run(
        batches.size(),
        [&](std::size_t at) { return lines.claim(batches[at].lines, Location::ListReadLine, Location::ListReadLine); },
        [&](std::size_t at) noexcept {
          lines.read(batches[at].lines);
          batches[at].names.count(batches[at].lines, kind, key_);
        },
        [&](std::size_t at) {
          left -= take(batches[at], left, lines);
          return left > 0 && lines.finishBatch(batches[at].lines, Location::ListReadLine, Location::ListReadLine);
        });
  }
  return count - left;
}

inline void NameCounts::add(std::string_view name, std::uint64_t hash, std::uint64_t lines) {
  if (everyEntry_ || !merge(name, hash, lines)) entries_.insert(entries_.end(), lines, arena_.add(name));
}

std::uint64_t NameCounts::take(const Batch& batch, std::uint64_t left, const LineSource& source) {
  const NameTally& names = batch.names;
  std::uint64_t taken = 0;
  bool longLine;
  if (names.complete() && names.lines() <= left) {
    for (const NameTally::Name& name : names) add(name.text, name.hash, name.lines);
    taken = names.lines();
    longLine = names.stoppedAtLongLine();
  } else {  // the count ends within the batch, or it has too many names to tally apart
    LineCursor lines(batch.lines);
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

inline std::size_t NameCounts::find(std::string_view name, std::uint64_t hash) const {
  if (index_.empty()) return kNotFound;
  std::uint32_t tag = static_cast<std::uint32_t>(hash);
  std::size_t mask = index_.size() - 1;
  for (std::size_t slot = slotOf(hash, std::countr_zero(index_.size()));; slot = (slot + 1) & mask) {
    const IndexSlot& held = index_[slot];
    if (held.position == 0) return kNotFound;
    if (held.tag == tag && sameName(arena_.get(distinct_[held.position - 1].ref), name)) return held.position - 1;
  }
}

bool NameCounts::merge(std::string_view name, std::uint64_t hash, std::uint64_t lines) {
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

void NameCounts::placeInIndex(std::vector<IndexSlot>& index, std::uint64_t hash, std::size_t position) const {
  std::size_t mask = index.size() - 1;
  std::size_t slot = slotOf(hash, std::countr_zero(index.size()));
  while (index[slot].position != 0) slot = (slot + 1) & mask;
  index[slot] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(position + 1)};
}

void NameCounts::growIndex() {
  std::vector<IndexSlot> bigger(std::max<std::size_t>(64, 2 * index_.size()));
  for (std::size_t i = 0; i < distinct_.size(); ++i) placeInIndex(bigger, hashName(arena_.get(distinct_[i].ref), key_), i);
  index_.swap(bigger);
}

void NameCounts::keepEveryEntry() {
  entries_.reserve(static_cast<std::size_t>(expected_));
  for (const Distinct& name : distinct_) entries_.insert(entries_.end(), name.entries, name.ref);
  std::vector<Distinct>().swap(distinct_);
  std::vector<IndexSlot>().swap(index_);
  everyEntry_ = true;
}

// Two sorts for the two forms: the distinct names are few, and whole names
// compared serve them; a reference per entry can be millions of names,
// which the radix sort orders a byte at a time.
void NameCounts::sort() {
  if (everyEntry_) {
    sortNames(arena_, entries_.data(), entries_.size());
    return;
  }
  std::sort(distinct_.begin(), distinct_.end(), [this](const Distinct& left, const Distinct& right) {
    return arena_.get(left.ref) < arena_.get(right.ref);  // unsigned bytes, shorter first
  });
}

}  // namespace qvsum
