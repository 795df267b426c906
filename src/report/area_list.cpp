#include "report/area_list.h"

#include <algorithm>
#include <new>

#include "base/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

// The list file and the sorted file, never open at the same time, share
// one file number.
constexpr int kListOrSortedFile = 1;
// Room for the copies of one name's line that are written at once.
constexpr std::size_t kCopiesBuffer = 64 * 1024;

}  // namespace

bool AreaList::load(ListKind kind, std::uint64_t count) {
  kind_ = kind;
  std::string_view listFile = detailsOf(kind).listFile;
  // An empty list file: the kind is dropped.
  files_.open(kListOrSortedFile, listFile, OpenMode::Measure, Location::ListMeasureOpen);
  std::uint64_t length = files_.length(kListOrSortedFile, Location::ListLength);
  files_.close(kListOrSortedFile, Location::ListMeasureClose);
  if (length == 0) {
    removeFile(files_.os(), listFile, Location::ListRemoveEmpty);
    return false;
  }

  // Exactly `count` lines, each one's area name (a scan entry up to its
  // first ".") counted; none after them is looked at.
  TextFile& list = files_.open(kListOrSortedFile, listFile, OpenMode::Read, Location::ListReadOpen);
  LineSource& lines = list.lines(Location::ListReadLine);
  std::uint64_t read = 0;
  try {
    read = names_.read(lines, kind, count);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::ListOutOfMemory);
  }
  if (read < count) fatalError(error::kInputPastEnd, Location::ListReadLine, listFile);
  files_.close(kListOrSortedFile, Location::ListReadClose);
  return true;
}

void AreaList::sort() { names_.sort(); }

// A name of many entries is as many equal lines: they are made by doubling
// the first copy in a buffer, and written a buffer at a time. A name that
// comes once, as most of a distinct list do, is written as it stands.
inline void AreaList::writeLines(TextFile& sorted, std::string_view name, std::uint64_t times) {
  if (times < 2 || name.size() + 2 > kCopiesBuffer / 2) {  // no two copies to double
    for (std::uint64_t n = 0; n < times; ++n) {
      sorted.write(name, Location::SortedWrite);
      sorted.endLine(Location::SortedEndLine);
    }
    return;
  }
  writeDoubledCopies(sorted, name, times);
}

void AreaList::writeDoubledCopies(TextFile& sorted, std::string_view name, std::uint64_t times) {
  std::size_t lineSize = name.size() + 2;
  std::uint64_t copiesInBuffer = std::min<std::uint64_t>(times, kCopiesBuffer / lineSize);
  copies_.assign(name);
  copies_ += "\r\n";
  std::size_t wanted = static_cast<std::size_t>(copiesInBuffer) * lineSize;
  while (copies_.size() < wanted) copies_.append(copies_, 0, std::min(copies_.size(), wanted - copies_.size()));
  for (; times >= copiesInBuffer; times -= copiesInBuffer) sorted.write(copies_, Location::SortedWrite);
  sorted.write(std::string_view(copies_).substr(0, static_cast<std::size_t>(times) * lineSize), Location::SortedWrite);
}

// Each name as many times as it has entries, so equal names stand on
// consecutive lines.
void AreaList::writeSorted() {
  TextFile& sorted = files_.open(kListOrSortedFile, detailsOf(kind_).sortedFile, OpenMode::Write, Location::SortedOpen);
  names_.forEachName([&](std::string_view name, std::uint64_t entries) { writeLines(sorted, name, entries); });
  files_.close(kListOrSortedFile, Location::SortedClose);
}

}  // namespace qvsum
