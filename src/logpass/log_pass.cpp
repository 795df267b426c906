#include "logpass/log_pass.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/error_numbers.h"
#include "logpass/line_classifier.h"
#include "textio/blanks.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/line_source.h"
#include "textio/os_errors.h"

namespace qvsum {
namespace {

constexpr int kLogFile = 1;
constexpr int kTossList = 2;
constexpr int kScanList = 3;

// One kind's entries of a batch of lines, each followed by its line end,
// as they go to the kind's list file.
class Entries {
 public:
  // An entry takes at most its line and two bytes: room for the entries of
  // `lineBytes` bytes of lines of nine bytes or more (the shortest marker),
  // and for the words written past the last.
  explicit Entries(std::size_t lineBytes)
      : room_(lineBytes + lineBytes / 8 + 2), bytes_(new char[room_ + kCopied]) {}

  void clear() { size_ = lastLineStart_ = count_ = 0; }
  std::size_t size() const { return size_; }
  // Adds `entry`, a part of a line of a batch, when `given`. It is written
  // either way, and kept or not by the size alone: lines of each kind come
  // at random, and a branch on the kind would be guessed wrong often.
  void addIf(bool given, std::string_view entry) {
    char* at = bytes_.get() + size_;
    std::size_t keep = 0 - static_cast<std::size_t>(given);  // all ones when given: a mask, which stays no branch
    std::size_t size = entry.size() & keep;
    // Entries are short: a few words cover them, and what the words take
    // past the entry lies in the batch's slack and is written over next.
    std::memcpy(at, entry.data(), kCopied);
    if (size > kCopied) std::memcpy(at + kCopied, entry.data() + kCopied, size - kCopied);
    std::memcpy(at + size, "\r\n", 2);
    size_ += (size + 2) & keep;
    count_ += given;
  }
  std::string_view bytes() const { return {bytes_.get(), size_}; }
  // Those that the lines before the last one of the batch gave, and those
  // the last one gave.
  std::string_view beforeLastLine() const { return bytes().substr(0, lastLineStart_); }
  std::string_view ofLastLine() const { return bytes().substr(lastLineStart_); }
  void startLine() { lastLineStart_ = size_; }
  std::uint64_t count() const { return count_; }

 private:
  static constexpr std::size_t kCopied = 48;
  static_assert(kCopied <= LineBatch::kSlack);

  std::size_t room_;
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t lastLineStart_ = 0;
  std::uint64_t count_ = 0;
};

// A batch of log lines and what the pass finds in them.
struct LogSlot {
  explicit LogSlot(LineBatch batch) : lines(std::move(batch)), toss(lines.capacity()), scan(lines.capacity()) {}

  LineBatch lines;
  std::uint64_t lineCount = 0;
  Entries toss;
  Entries scan;
  bool longLine = false;  // the lines stop before one too long to be read
};

// The pass's work on each line of a batch: count it, drop its leading
// blanks, the toss test, the scan test, the entries. On any thread.
void findEntries(LogSlot& slot) noexcept {
  slot.lineCount = 0;
  slot.toss.clear();
  slot.scan.clear();
  LineCursor lines(slot.lines);
  for (std::string_view line : lines) {
    ++slot.lineCount;
    slot.toss.startLine();
    slot.scan.startLine();
    std::string_view examined = withoutLeadingBlanks(line);
    // The toss test, then the scan test on what the toss test left
    // (tossAndScanTests in line_classifier.cpp).
    LineEntries entries = classifyLine(examined);
    slot.toss.addIf(entries.hasToss, entries.tossEntry);
    slot.scan.addIf(entries.hasScan, entries.scanEntry);
  }
  slot.longLine = lines.stoppedAtLongLine();
}

std::vector<LogSlot> makeSlots(std::size_t threads, const LineSource& source) {
  std::vector<LogSlot> slots;
  std::size_t count = threads > 1 ? 2 * threads : 1;  // the next batches are read while the last are looked at
  slots.reserve(count);
  for (std::size_t i = 0; i < count; ++i) slots.emplace_back(source.makeBatch());
  return slots;
}

// Writing the lists would empty a log that is one of them under the pass,
// and the phases would delete one that is a sorted file: the user's log
// would be lost, and the report wrong. The file opened is compared, not its
// name: the standard input may be one of them too. Counted as the log's
// opening.
void refuseIntermediateLog(Os& os, const TextFile& logFile, std::string_view logName) {
  if (!logFile.opened()) return;  // a reserved device
  const FileStatus& log = *logFile.opened();
  for (std::string_view name : {kTossListFile, kScanListFile, kTossSortedFile, kScanSortedFile}) {
    FileStatus other;
    if (unlessInterrupted(os.pathStatus(resolveFileName(os, name), other)) == 0 && other.device == log.device &&
        other.inode == log.inode) {
      fatalError(error::kFileAlreadyOpen, Location::LogOpen, logName);
    }
  }
}

}  // namespace

LogCounts LogPass::run(FileTable& files, std::string_view logName, LineProgress& progress, ParallelMap& map) {
  // The log first: a log that cannot be opened leaves both lists untouched.
  // The log is read as the user named it, through anyone's links.
  TextFile& log =
      files.open(kLogFile, logName, OpenMode::Read, Location::LogOpen, LineEnds::AsFirstLineEnd, Links::FollowAny);
  refuseIntermediateLog(files.os(), log, logName);
  TextFile& tossList = files.open(kTossList, kTossListFile, OpenMode::Write, Location::TossListOpen);
  TextFile& scanList = files.open(kScanList, kScanListFile, OpenMode::Write, Location::ScanListOpen);

  std::uint64_t lineCount = 0;
  LogCounts counts;

  // Every line of the log, a batch at a time: the batches are looked at
  // side by side, and their counts and entries go out in log order.
  LineSource& lines = log.lines(Location::LogAtEnd);
  std::vector<LogSlot> slots;
  try {
    slots = makeSlots(map.threads(), lines);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::LogReadLine);
  }
  map.run(
      slots.size(),
      [&](std::size_t slot) { return lines.claim(slots[slot].lines, Location::LogAtEnd, Location::LogReadLine); },
      [&](std::size_t slot) noexcept {
        lines.read(slots[slot].lines);
        findEntries(slots[slot]);
      },
      [&](std::size_t slot) {
        // The entries of the batch, each with its line end, a few writes in
        // all; the count shown once the lines before the last have theirs
        // in the lists, as line by line it would be.
        const LogSlot& batch = slots[slot];
        tossList.write(batch.toss.beforeLastLine(), Location::TossEntryWrite);
        scanList.write(batch.scan.beforeLastLine(), Location::ScanEntryWrite);
        if (batch.lineCount > 0) {
          lineCount += batch.lineCount;
          progress.lineRead(lineCount);
        }
        tossList.write(batch.toss.ofLastLine(), Location::TossEntryWrite);
        scanList.write(batch.scan.ofLastLine(), Location::ScanEntryWrite);
        counts.tossCount += batch.toss.count();
        counts.scanCount += batch.scan.count();
        lines.throwIfStoppedAtLongLine(batch.longLine, Location::LogReadLine);
        return lines.finishBatch(batch.lines, Location::LogAtEnd, Location::LogReadLine);
      },
      // The counts of the lines read so far are shown while a slow log's
      // next lines are waited for.
      [&] { return lines.claimMayWait(); });

  files.close(kLogFile, Location::LogClose);
  files.close(kTossList, Location::TossListClose);
  files.close(kScanList, Location::ScanListClose);
  return counts;
}

}  // namespace qvsum
