// The open files of a run, each under the small number its caller chose,
// and the deleting of files by name.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/os.h"
#include "base/locations.h"
#include "textio/text_file.h"

namespace qvsum {

class FileTable {
 public:
  explicit FileTable(Os& os, TextFileOptions options = {}) : os_(os), options_(options) {}

  // An empty name or one with "*" or "?": error 64; a number in use: 55.
  // Gives the file, for callers that use it line after line. `ends` says
  // how a file read ends its lines, `links` whose links may lead to it.
  TextFile& open(int number, std::string_view name, OpenMode mode, Location location,
                 LineEnds ends = LineEnds::CarriageReturn, Links links = Links::OwnOnly);
  // The file under `number`; error 52 when none is open there.
  TextFile& file(int number, Location location);

  std::string_view readLine(int number, Location location) { return file(number, location).readLine(location); }
  bool atEnd(int number, Location location) { return file(number, location).atEnd(location); }
  std::uint64_t length(int number, Location location) { return file(number, location).length(location); }
  void write(int number, std::string_view text, Location location) { file(number, location).write(text, location); }
  void endLine(int number, Location location) { file(number, location).endLine(location); }
  std::int64_t column(int number, Location location) { return file(number, location).column(); }

  // A number that is not open is ignored.
  void close(int number, Location location);
  // Newest first; a failure ends the run.
  void closeAll(Location location);
  // At the end of a run: newest first, failures not reported. Every file is
  // still tried, so that no buffered output is lost for another's failure.
  void closeAllQuietly() noexcept;

  bool isOpen(int number) const;
  std::size_t openCount() const { return files_.size(); }
  Os& os() { return os_; }
  const TextFileOptions& options() const { return options_; }

 private:
  Os& os_;
  TextFileOptions options_;
  std::vector<std::unique_ptr<TextFile>> files_;  // oldest first
};

// Empty name: error 5; no such file: 53; other refusals as mapped.
void removeFile(Os& os, std::string_view name, Location location);

}  // namespace qvsum
