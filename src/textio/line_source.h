// The lines of a file opened for reading, a batch at a time (line_batch.h):
// the part that reads the file. It makes the batches, of the read size the
// text file chose, so no reader of batches names one. A batch holds the
// whole lines of one read (or of a few, when a line is longer than a read)
// in a buffer of its own, so batches can be looked at on other threads
// while the next one is read.
//
// How lines end: line_ends.h. A file read with LineEnds::AsFirstLineEnd has
// Unix line ends when its first line end is a LF with no CR before it. A
// 0x1A byte ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os.h"
#include "base/locations.h"
#include "textio/line_batch.h"

namespace qvsum {

enum class LineEnds {
  CarriageReturn,  // the program's own files: CR, or CR LF
  AsFirstLineEnd,  // the log: CR and CR LF, and LF as well when the first line end is a lone LF
};

// Reads a file into batches of whole lines: one after another with fill(),
// or, to have the batches read side by side, claimed with claim(), read
// with read() on any thread and finished with finishBatch() in the order
// claimed.
class LineSource {
 public:
  // `batchReadSize`: the bytes each batch asks for per read.
  LineSource(Os& os, LineEnds ends, std::size_t batchReadSize)
      : os_(os), ends_(ends), batchReadSize_(batchReadSize) {}
  // `seekable`: the file can be read at any offset (a regular file).
  // `fileName` is what its failures name; it must last while the file is
  // read.
  void attach(int fd, bool seekable, std::string_view fileName = {}) {
    fd_ = fd;
    seekable_ = seekable;
    fileName_ = fileName;
  }

  // A batch for this file's reads. May throw std::bad_alloc.
  LineBatch makeBatch() const { return LineBatch(batchReadSize_); }

  // Fills `batch` with the next whole lines: at least one read, unless the
  // file has ended. False when no byte is left before the file's end or a
  // 0x1A. A stream's batch holds what came at once; one with no whole line
  // yet is handed out empty before its first wait (see claimMayWait). A
  // failed read ends the run, with `atLineStart` when no byte of the line
  // being read had come yet, with `inLine` otherwise; so does an unfinished
  // line longer than kMaxLineLength (error 15), once the lines before it
  // have been handed out in an earlier batch.
  bool fill(LineBatch& batch, Location atLineStart, Location inLine);

  // The first read, of at most `size` bytes, made when the file is opened;
  // what it gives goes into the first batch.
  void readAtOpening(std::size_t size, Location location);

  // The next batch, as fill() gives it; for a seekable file, once its first
  // line end has been read, only the range of the file the batch covers, to
  // be read by read(). False when the file has ended.
  bool claim(LineBatch& batch, Location atLineStart, Location inLine);
  // Whether the next claim may wait long for its lines: a stream's next
  // data comes when its writer sends it. May wait a moment to tell.
  bool claimMayWait() const {
    return !seekable_ && !finished_ && (emptyHandedOut_ || !os_.readyToRead(fd_, kMoment));
  }
  // Reads a claimed range; nothing for a batch that fill() gave. On any
  // thread.
  void read(LineBatch& batch) const noexcept;
  // Once the batch's lines are taken: ends the run for what its reading
  // met after them (a failed read, a line too long). False when the file
  // ended in it.
  bool finishBatch(const LineBatch& batch, Location atLineStart, Location inLine) const;

  // Ends the run with error 15 when a batch's lines `stopped` before one too
  // long (LineCursor::stoppedAtLongLine): every reader of this file raises
  // it here.
  void throwIfStoppedAtLongLine(bool stopped, Location location) const {
    if (stopped) failLongLine(location);
  }

 private:
  // A stream that gives nothing more within this long is waited for.
  static constexpr std::int64_t kMoment = 2'000'000;

  [[noreturn]] void failLongLine(Location location) const;
  // One read of at most `room` bytes to `to`; gives the bytes that count
  // (none after a 0x1A).
  std::size_t readInto(char* to, std::size_t room, Location location);
  // The same for a read that more lines of a batch may follow: its failure
  // is kept for the next fill.
  std::size_t readOn(char* to, std::size_t room);
  // Settles the `got` bytes a read gave to `to`; gives those that count.
  std::size_t took(char* to, std::size_t got);
  void decideLineEnds(const char* bytes, std::size_t size);
  // Where the last line end in batch[from, size) ends; 0 when there is
  // none.
  std::size_t lastLineEnd(const LineBatch& batch, std::size_t from, std::size_t size) const;
  // Reads [offset, offset + size) to `to` until it is full or the file
  // ends; gives the bytes read, or the failure (< 0) with `got` the bytes
  // before it.
  std::int64_t readFully(std::uint64_t offset, char* to, std::size_t size, std::size_t& got) const;
  // Where the first line starting at or after `at` starts in bytes[0,
  // size), the bytes from 2 before `at` on being the file's; kUnknown when
  // that needs bytes past `size` (`size` is then where the file ends if
  // `fileEnds`).
  std::size_t lineStartFrom(const char* bytes, std::size_t at, std::size_t size, bool fileEnds) const;
  // Where the last line starting before `at` starts, `lowest` (a line
  // start) if none after it does.
  std::size_t lineStartBefore(const char* bytes, std::size_t at, std::size_t lowest) const;

  Os& os_;
  int fd_ = -1;
  std::string_view fileName_;
  bool seekable_ = false;
  bool claimingRanges_ = false;  // batches are claimed as ranges of the file from here on
  std::uint64_t position_ = 0;   // of the next read, or the next claim
  LineEnds ends_;
  std::size_t batchReadSize_;
  bool endsDecided_ = false;
  bool lineFeedEnds_ = false;
  bool finished_ = false;      // the file gave its last byte, or a 0x1A came
  bool lineFeedPending_ = false;  // the last batch ended at a CR: a LF next belongs to it
  bool longLineNext_ = false;  // what follows the last batch is a line too long
  std::int64_t failedAfter_ = 0;  // the failure of a read after the last batch's lines
  bool emptyHandedOut_ = false;   // the last batch was empty: the next waits for the stream
  // The unfinished line after the last batch, for the next one; or, before
  // the first, what the first read gave.
  bool readAtOpening_ = false;
  char carry_[LineBatch::kMostCarried];
  std::size_t carried_ = 0;
};

}  // namespace qvsum
