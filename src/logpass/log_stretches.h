// The log pass's work on each stretch of the log that is read: the stretch
// is cut at line ends into pieces, the pieces are looked at side by side by
// a crew of threads, and their entries are written to the lists in log
// order, exactly as line-by-line work would have written them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "logpass/entry_commit.h"
#include "logpass/log_pass.h"
#include "logpass/log_piece.h"
#include "platform/worker_crew.h"
#include "textio/text_file.h"

namespace qvsum {

class LogStretches {
 public:
  LogStretches(TextFile& tossList, TextFile& scanList, LineProgress& progress, LogPassSharing sharing);

  // A taker for TextFile::forEachSpan: start() sets the crew to work on
  // the stretch, finish() writes its entries. A line too long ends the run
  // with error 15, once the lines before it are written.
  bool start(std::string_view bytes, bool fileEnds);
  std::size_t finish();
  LogCounts counts() const { return counts_; }

 private:
  // Cuts bytes into pieces_ of about the same size, at line ends; gives how
  // many.
  std::size_t cut(std::string_view bytes);
  void makeRoom(std::size_t pieces, std::size_t largest);
  void scanPiece(std::size_t i);
  struct Scanner {
    LogStretches* stretches;
    void operator()(std::size_t i) const { stretches->scanPiece(i); }
  };

  EntryCommit commit_;
  LogPassSharing sharing_;
  std::size_t threads_;
  std::optional<WorkerCrew> crew_;  // started for the first stretch worth sharing out
  std::vector<LogPiece> pieces_;
  std::vector<std::size_t> starts_;  // of each piece in the stretch, and its end
  std::string_view bytes_;
  bool fileEnds_ = false;
  Scanner scanner_{this};
  std::uint64_t lines_ = 0;
  LogCounts counts_;
};

}  // namespace qvsum
