/*
 * Holds the open files in order of opening and finds them by number with a linear search. The
 * vector owns them through pointers, so a TextFile reference handed out survives the opening and
 * closing of other files and ends when its own file is closed. A number becomes free again as soon
 * as close begins.
 */
#include "textio/file_table.h"

#include <algorithm>
#include <new>

#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/os_errors.h"

namespace qvsum {

TextFile& FileTable::open(int number, std::string_view name, OpenMode mode, Location location,
                          LineEnds ends, Links links) {
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) {
    fatalError(error::kBadFileName, location, name);
  }
  if (isOpen(number)) fatalError(error::kFileAlreadyOpen, location, name);
  try {
    // Room is made before the file is opened, so that push_back needs no memory afterwards and
    // cannot fail with a file just opened in hand.
    files_.reserve(files_.size() + 1);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, location, name);
  }
  files_.push_back(TextFile::open(os_, number, name, mode, options_, location, ends, links));
  return *files_.back();
}

TextFile& FileTable::file(int number, Location location) {
  for (auto& open : files_) {
    if (open->number() == number) return *open;
  }
  fatalError(error::kFileNotOpen, location);
}

bool FileTable::isOpen(int number) const {
  return std::any_of(files_.begin(), files_.end(),
                     [number](const auto& open) { return open->number() == number; });
}

void FileTable::close(int number, Location location) {
  auto found = std::find_if(files_.begin(), files_.end(),
                            [number](const auto& open) { return open->number() == number; });
  if (found == files_.end()) return;
  // The file leaves the table before it is closed: should that throw, closeAllQuietly can still go
  // through the others without meeting this one again.
  std::unique_ptr<TextFile> closing = std::move(*found);
  files_.erase(found);
  closing->close(location);  // on failure the destructor still gives the descriptor back
}

void FileTable::closeAll(Location location) {
  while (!files_.empty()) close(files_.back()->number(), location);
}

void FileTable::closeAllQuietly() noexcept {
  while (!files_.empty()) {
    files_.back()->closeQuietly();
    files_.pop_back();
  }
}

void removeFile(Os& os, std::string_view name, Location location) {
  if (name.empty()) fatalError(error::kBadArgument, location);
  std::string path = resolveFileName(os, name);
  // The resolved path is deleted, but a failure names the file as the caller wrote it.
  if (int failure = os.unlink(path); failure != 0) endRunFor(failure, location, name);
}

}  // namespace qvsum
