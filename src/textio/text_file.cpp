#include "textio/text_file.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/error_numbers.h"
#include "platform/failures.h"
#include "textio/fatal_error.h"
#include "textio/os_errors.h"

namespace qvsum {
namespace {

constexpr std::size_t kAppendWindow = 256;  // where a 0x1A marks the end of a text file
constexpr char kEndOfFile = 0x1A;

std::vector<OpenAccess> accessesFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return {OpenAccess::ReadOnly};
    case OpenMode::Write: return {OpenAccess::WriteOnly};
    case OpenMode::Append: return {OpenAccess::ReadWrite};
    case OpenMode::Measure:  // only the length is wanted: any access will do
      return {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly};
  }
  return {};
}

// "-" is read from the standard input, unless a file of that name exists:
// then it is that file, as before.
bool namesStandardInput(Os& os, std::string_view name) {
  return name == kStandardInputName && !fileExists(os, name);
}

}  // namespace

std::unique_ptr<TextFile> TextFile::open(Os& os, int number, std::string_view name, OpenMode mode,
                                         const TextFileOptions& options, Location location,
                                         LineEnds ends, Links links) {
  ReservedDevice device = reservedDevice(name);
  std::unique_ptr<TextFile> file;
  try {
    file.reset(new TextFile(os, number, name, mode, device));
    if (mode == OpenMode::Read && device == ReservedDevice::None) {
      // The batches of the log, which the log pass reads, are larger: each
      // is one step of its progress and one item of its work for a thread.
      // Line by line every file is read in reads of the usual size.
      file->source_.emplace(os, ends, ends == LineEnds::AsFirstLineEnd ? options.logReadSize : options.readSize);
      file->lineReadSize_ = options.readSize;
    }
    if (mode == OpenMode::Write || mode == OpenMode::Append) {
      file->writer_.emplace(os, options.writeBuffer);
    }
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, location, name);
  }

  // No device can be appended to or measured, whether it is there or not.
  bool fileOnlyMode = mode == OpenMode::Append || mode == OpenMode::Measure;
  if (device != ReservedDevice::None && fileOnlyMode) fatalError(error::kBadFileMode, location, name);
  switch (device) {
    case ReservedDevice::None: file->openOnDisk(name, options, location, links); break;
    case ReservedDevice::CommunicationPort: fatalError(error::kDeviceTimeout, location, name);
    case ReservedDevice::Keyboard:  // opens; it cannot give a line
      if (mode != OpenMode::Read) fatalError(error::kBadFileMode, location, name);
      break;
    case ReservedDevice::Output:  // can only be written, and keeps nothing
      if (mode != OpenMode::Write) fatalError(error::kBadFileMode, location, name);
      break;
  }
  return file;
}

void TextFile::openOnDisk(std::string_view name, const TextFileOptions& options, Location location, Links links) {
  std::string path = resolveFileName(os_, name);
  std::int64_t result = 0;
  bool standardInput = mode_ == OpenMode::Read && namesStandardInput(os_, name);
  if (standardInput) {
    result = os_.openStandardInput();
  } else {
    for (OpenAccess access : accessesFor(mode_)) {
      result = os_.open(path, access, false, links);
      if (result < 0 && isMissingFile(result) && mode_ != OpenMode::Read) result = os_.open(path, access, true, links);
      // Only a Measure asks with less access, and not once an end request came.
      if (result >= 0 || isInterruption(result) || mode_ != OpenMode::Measure) break;
    }
  }
  if (result < 0) failOpen(result, location);
  fd_ = static_cast<int>(result);

  FileStatus status;
  if (int failure = os_.fileStatus(fd_, status); failure != 0) failOpen(failure, location);
  if (status.isDirectory) {  // POSIX opens a folder as it opens a file
    closeQuietly();
    fatalError(error::kAccessDenied, location, name_);
  }
  opened_ = status;

  switch (mode_) {
    case OpenMode::Read:
      // The standard input may have been read from already: it is read on
      // from where it stands.
      source_->attach(fd_, status.isRegularFile && !standardInput, name_);
      source_->readAtOpening(options.readSize, location);
      break;
    // A device or pipe (/dev/null, /dev/full, a FIFO) has no length to cut
    // and no position to seek: it is written as it comes. An empty file is
    // not cut either: some file systems write out at its closing a file
    // that was cut to nothing, taking it for one being replaced.
    case OpenMode::Write:
      if (status.isRegularFile && status.size > 0) {
        if (int failure = os_.truncate(fd_, 0); failure != 0) failOpen(failure, location);
      }
      writer_->attach(fd_, name_);
      break;
    case OpenMode::Append:
      if (status.isRegularFile) positionForAppend(status.size, location);
      writer_->attach(fd_, name_);
      break;
    case OpenMode::Measure: break;
  }
}

void TextFile::positionForAppend(std::uint64_t length, Location location) {
  std::uint64_t windowStart = length > kAppendWindow ? length - kAppendWindow : 0;
  char window[kAppendWindow];
  std::size_t filled = 0;
  if (length > 0) {
    if (std::int64_t moved = os_.seek(fd_, windowStart); moved < 0) endRunFor(moved, location, name_);
    std::size_t wanted = static_cast<std::size_t>(length - windowStart);
    while (filled < wanted) {
      std::int64_t count = os_.read(fd_, window + filled, wanted - filled);
      if (count < 0) endRunFor(count, location, name_);
      if (count == 0) break;
      filled += static_cast<std::size_t>(count);
    }
  }
  // Writing starts at the first 0x1A of the window, else at the end; the
  // file is not shortened.
  const void* stop = std::memchr(window, kEndOfFile, filled);
  std::uint64_t start =
      stop != nullptr ? windowStart + static_cast<std::uint64_t>(static_cast<const char*>(stop) - window)
                      : windowStart + filled;
  if (std::int64_t moved = os_.seek(fd_, start); moved < 0) endRunFor(moved, location, name_);
}

void TextFile::failOpen(std::int64_t failure, Location location) {
  closeQuietly();
  endRunFor(failure, location, name_);
}

TextFile::~TextFile() { closeQuietly(); }

void TextFile::failMode(Location location) const { fatalError(error::kBadFileMode, location, name_); }

bool TextFile::atEndOfBatch(Location location) {
  if (!reading_) failMode(location);
  while (!hasNext_) {
    if (cursor_.stoppedAtLongLine()) return false;  // a line is left: it is too long to be read
    // Made at the first line read: readers of whole batches never need it.
    if (!batch_) makeBatch(location);
    if (!source_->fill(*batch_, location, location)) return true;
    cursor_ = LineCursor(*batch_);
    hasNext_ = cursor_.next(next_);
  }
  return false;
}

std::string_view TextFile::readLineFromNextBatch(Location location) {
  if (atEnd(location)) fatalError(error::kInputPastEnd, location, name_);
  source_->throwIfStoppedAtLongLine(!hasNext_, location);
  hasNext_ = false;
  return next_;
}

void TextFile::makeBatch(Location location) {
  try {
    batch_.emplace(lineReadSize_);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, location, name_);
  }
}

std::uint64_t TextFile::length(Location location) {
  if (fd_ < 0) return 0;
  if (writer_) writer_->flush(location);  // the system's size must include it
  FileStatus status;
  if (int failure = os_.fileStatus(fd_, status); failure != 0) endRunFor(failure, location, name_);
  return status.size;
}

std::int64_t TextFile::column() const { return writer_ ? writer_->column() : 0; }

void TextFile::close(Location location) {
  if (writer_) writer_->flush(location);
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (int failure = os_.close(fd); failure != 0) endRunFor(failure, location, name_);
}

std::int64_t TextFile::closeQuietly() noexcept {
  std::int64_t result = writer_ ? writer_->flushQuietly() : 0;
  if (fd_ >= 0) {
    int failure = os_.close(fd_);
    fd_ = -1;
    if (result == 0) result = failure;
  }
  return result;
}

}  // namespace qvsum
