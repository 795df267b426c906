#include "logpass/entry_commit.h"

#include <algorithm>
#include <string_view>

namespace qvsum {
namespace {

constexpr std::uint64_t kNoFlush = UINT64_MAX;

// How far one kind's entries of a piece have gone to their list file.
class EntryCursor {
 public:
  EntryCursor(const LogPiece::Entries& entries, TextFile& list, Location textLocation, Location endLocation)
      : entries_(entries), list_(list), textLocation_(textLocation), endLocation_(endLocation) {}

  // The line of the piece in whose entry the list is next handed to the
  // system, or kNoFlush when the rest of the entries fit.
  std::uint64_t nextFlushLine() {
    std::size_t room = list_.roomBeforeFlush();
    if (room >= entries_.bytes().size() - written_) return kNoFlush;
    flushAt_ = written_ + room;  // the first byte that finds the buffer full
    const std::uint32_t* ends = entries_.ends();
    flushEntry_ = static_cast<std::size_t>(std::upper_bound(ends + entry_, ends + entries_.count(), flushAt_) - ends);
    return entries_.lines()[flushEntry_];
  }

  // Writes the entries of the lines before `line` (which take the list to
  // no flush).
  void writeBefore(std::uint64_t line) {
    const std::uint32_t* lines = entries_.lines();
    std::size_t next = static_cast<std::size_t>(std::lower_bound(lines + entry_, lines + entries_.count(), line) - lines);
    if (next == entry_) return;
    writeUpTo(entries_.ends()[next - 1], textLocation_);
    entry_ = next;
  }

  // Writes on to the byte nextFlushLine() found and past it, to the end of
  // its part of the entry (the text or the line end), the list being
  // handed to the system on the way.
  void writeThroughFlush() {
    writeUpTo(flushAt_, textLocation_);  // fills the buffer, no more
    std::size_t end = entries_.ends()[flushEntry_];
    std::size_t textEnd = end - 2;
    if (flushAt_ < textEnd) {
      writeUpTo(textEnd, textLocation_);
    } else {
      writeUpTo(end, endLocation_);
      entry_ = flushEntry_ + 1;
    }
  }

 private:
  void writeUpTo(std::size_t end, Location location) {
    list_.writeBytes(entries_.bytes().substr(written_, end - written_), location);
    written_ = end;
  }

  const LogPiece::Entries& entries_;
  TextFile& list_;
  Location textLocation_;
  Location endLocation_;
  std::size_t written_ = 0;  // bytes
  std::size_t entry_ = 0;    // the first entry not wholly written
  std::size_t flushAt_ = 0;
  std::size_t flushEntry_ = 0;
};

}  // namespace

void EntryCommit::write(const LogPiece& piece, std::uint64_t linesBefore) {
  if (piece.lines() == 0) return;
  EntryCursor toss(piece.toss(), tossList_, Location::TossEntryWrite, Location::TossEntryEnd);
  EntryCursor scan(piece.scanned(), scanList_, Location::ScanEntryWrite, Location::ScanEntryEnd);
  // A line's toss entry is written before its scan entry; each line's
  // count is shown before either.
  for (;;) {
    std::uint64_t tossLine = toss.nextFlushLine();
    std::uint64_t scanLine = scan.nextFlushLine();
    if (tossLine == kNoFlush && scanLine == kNoFlush) break;
    if (tossLine <= scanLine) {
      toss.writeBefore(tossLine);
      scan.writeBefore(tossLine);
      progress_.lineRead(linesBefore + tossLine + 1);
      toss.writeThroughFlush();
    } else {
      toss.writeBefore(scanLine + 1);
      scan.writeBefore(scanLine);
      progress_.lineRead(linesBefore + scanLine + 1);
      scan.writeThroughFlush();
    }
  }
  std::uint64_t last = piece.lines() - 1;
  toss.writeBefore(last);
  scan.writeBefore(last);
  progress_.lineRead(linesBefore + last + 1);
  toss.writeBefore(last + 1);
  scan.writeBefore(last + 1);
}

}  // namespace qvsum
