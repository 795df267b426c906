// One open text file: a log or list read line by line, a list or report
// written item by item with CR LF line ends, or a file only measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os.h"
#include "textio/file_names.h"
#include "textio/file_writer.h"
#include "textio/line_source.h"
#include "base/locations.h"

namespace qvsum {

enum class OpenMode { Read, Write, Append, Measure };

// Opened for reading, the name of the standard input where no file has it.
inline constexpr std::string_view kStandardInputName = "-";

struct TextFileOptions {
  std::size_t readSize = 128 * 1024;  // bytes asked for per read
  std::size_t writeBuffer = 64 * 1024;
  // Per read of the log: each read's lines are one step of the log pass's
  // progress and one item of its work for a thread, large enough that
  // handing it over costs little.
  std::size_t logReadSize = 256 * 1024;
};

class TextFile {
 public:
  // The rest of opening (the file table checks the name and number):
  // memory, reserved devices, the standard input, the system's open with its
  // fallbacks, and the start position of the mode. `ends` says how a file
  // read ends its lines, `links` whose links may lead to it: only the user's
  // own, but for a name the user gave.
  static std::unique_ptr<TextFile> open(Os& os, int number, std::string_view name, OpenMode mode,
                                        const TextFileOptions& options, Location location,
                                        LineEnds ends = LineEnds::CarriageReturn, Links links = Links::OwnOnly);
  ~TextFile();  // closes quietly if still open
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int number() const { return number_; }
  // The file opened, as it was at its opening; none for a reserved device.
  const std::optional<FileStatus>& opened() const { return opened_; }

  // At the end: error 62. A line longer than kMaxLineLength: error 15.
  std::string_view readLine(Location location) {
    if (!hasNext_ && !cursor_.next(next_)) return readLineFromNextBatch(location);
    hasNext_ = false;
    return next_;
  }
  bool atEnd(Location location) {
    if (hasNext_) return false;
    if (cursor_.next(next_)) {
      hasNext_ = true;
      return false;
    }
    return atEndOfBatch(location);
  }
  // For reading a file a batch of lines at a time instead (see
  // LineSource); error 54 for a file not open for reading.
  LineSource& lines(Location location) {
    if (!reading_) failMode(location);
    return *source_;
  }
  void write(std::string_view text, Location location) {
    if (!writing_) failMode(location);
    writer_->write(text, location);
  }
  void endLine(Location location) {
    if (!writing_) failMode(location);
    writer_->endLine(location);
  }
  std::uint64_t length(Location location);
  // Where the next byte written goes in its line; 0 on a file not written.
  std::int64_t column() const;
  // Hands the rest of the output to the system and closes.
  void close(Location location);
  // The same without ending the run; 0 or the Os failure.
  std::int64_t closeQuietly() noexcept;

 private:
  TextFile(Os& os, int number, std::string_view name, OpenMode mode, ReservedDevice device)
      : os_(os),
        number_(number),
        name_(name),
        mode_(mode),
        reading_(mode == OpenMode::Read && device == ReservedDevice::None),
        writing_(mode == OpenMode::Write || mode == OpenMode::Append) {}
  void openOnDisk(std::string_view name, const TextFileOptions& options, Location location, Links links);
  void positionForAppend(std::uint64_t length, Location location);
  bool atEndOfBatch(Location location);
  void makeBatch(Location location);
  std::string_view readLineFromNextBatch(Location location);
  [[noreturn]] void failOpen(std::int64_t failure, Location location);
  // The operation does not fit the mode: error 54.
  [[noreturn]] void failMode(Location location) const;

  Os& os_;
  int number_;
  // As the run named it: what its failures report. The reading and the
  // writing parts hold views of it.
  std::string name_;
  OpenMode mode_;
  bool reading_;
  bool writing_;
  int fd_ = -1;
  std::optional<FileStatus> opened_;
  std::optional<LineSource> source_;
  // Line by line: the batch being read, and the line readLine gives next.
  // Only a file read line by line has a batch of its own.
  std::size_t lineReadSize_ = 0;
  std::optional<LineBatch> batch_;
  LineCursor cursor_;
  std::string_view next_;
  bool hasNext_ = false;
  std::optional<FileWriter> writer_;
};

}  // namespace qvsum
