// One open text file: a log or list read line by line, a list or report
// written item by item with CR LF line ends, or a file only measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/os.h"
#include "textio/file_names.h"
#include "textio/file_writer.h"
#include "textio/line_reader.h"
#include "textio/locations.h"

namespace qvsum {

enum class OpenMode { Read, Write, Append, Measure };

// Opened for reading, the name of the standard input where no file has it.
inline constexpr std::string_view kStandardInputName = "-";

struct TextFileOptions {
  std::size_t readChunk = 128 * 1024;    // bytes asked for per read
  std::size_t writeBuffer = 64 * 1024;
  std::size_t spanReadChunk = 512 * 1024;  // per read of a file read in stretches
};

class TextFile {
 public:
  // Steps 3 onward of opening (the file table checks the name and number):
  // memory, reserved devices, the standard input, the system's open with its
  // fallbacks, and the start position of the mode.
  // A file to be read in stretches asks for options.spanReadChunk bytes a
  // read.
  static std::unique_ptr<TextFile> open(Os& os, int number, std::string_view name, OpenMode mode,
                                        const TextFileOptions& options, Location location,
                                        bool readInSpans = false);
  ~TextFile();  // closes quietly if still open
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int number() const { return number_; }
  OpenMode mode() const { return mode_; }

  // The four calls made for every line: inline.
  std::string_view readLine(Location location) {
    if (!reading_) failMode(location);
    return reader_->readLine(location);
  }
  // See LineReader::skipCopies; 0 for a file not read line by line.
  std::uint64_t skipCopies(std::string_view line) { return reading_ ? reader_->skipCopies(line) : 0; }
  bool atEnd(Location location) {
    if (!reading_) failMode(location);
    return reader_->atEnd(location);
  }
  // Every line left, a stretch at a time (see LineReader::forEachSpan).
  template <class Taker>
  void forEachSpan(Taker& taker, Location atEndLocation, Location readLocation) {
    if (!reading_) failMode(atEndLocation);
    reader_->forEachSpan(taker, atEndLocation, readLocation);
  }
  void write(std::string_view text, Location location) {
    if (!writing_) failMode(location);
    writer_->write(text, location);
  }
  void endLine(Location location) {
    if (!writing_) failMode(location);
    writer_->endLine(location);
  }
  // write(text) then endLine().
  void writeLine(std::string_view text, Location textLocation, Location endLocation) {
    if (!writing_) failMode(textLocation);
    writer_->writeLine(text, textLocation, endLocation);
  }
  // `text` and a line end, `times` times over: the bytes of as many
  // write/endLine pairs.
  void writeLines(std::string_view text, std::uint64_t times, Location location) {
    if (!writing_) failMode(location);
    writer_->writeLines(text, times, location);
  }
  // Bytes that may hold line ends, as they stand (the column counts from
  // the last LF).
  void writeBytes(std::string_view bytes, Location location) {
    if (!writing_) failMode(location);
    writer_->writeBytes(bytes, location);
  }
  // How many more bytes the output takes before it is handed to the system
  // (SIZE_MAX when it never is); 0 for a file not written.
  std::size_t roomBeforeFlush() const { return writing_ ? writer_->roomBeforeFlush() : 0; }
  std::uint64_t length(Location location);
  std::int64_t column(Location location) const;
  // Hands the rest of the output to the system and closes.
  void close(Location location);
  // The same without ending the run; 0 or a negative errno.
  std::int64_t closeQuietly() noexcept;

 private:
  TextFile(Os& os, int number, OpenMode mode, ReservedDevice device)
      : os_(os),
        number_(number),
        mode_(mode),
        device_(device),
        reading_(mode == OpenMode::Read && device == ReservedDevice::None),
        writing_(mode == OpenMode::Write || mode == OpenMode::Append) {}
  void openOnDisk(std::string_view name, const TextFileOptions& options, Location location);
  void positionForAppend(std::uint64_t length, Location location);
  [[noreturn]] void failOpen(const std::string& path, std::int64_t failure, Location location);
  // The operation does not fit the mode: error 54.
  [[noreturn]] static void failMode(Location location);

  Os& os_;
  int number_;
  OpenMode mode_;
  ReservedDevice device_;
  bool reading_;
  bool writing_;
  int fd_ = -1;
  std::optional<LineReader> reader_;
  std::optional<FileWriter> writer_;
};

}  // namespace qvsum
