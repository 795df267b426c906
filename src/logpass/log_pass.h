// The one pass over the tosser log: every toss entry goes to "qv.log", every
// scan entry to "qvs.log", one per line, in log order; the counts of both are
// what the later phases get. Constant memory, whatever the log's size.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/parallel_map.h"
#include "textio/file_table.h"

namespace qvsum {

// The run's intermediate files, all in the current folder.
inline constexpr std::string_view kTossListFile = "qv.log";
inline constexpr std::string_view kScanListFile = "qvs.log";
inline constexpr std::string_view kTossSortedFile = "qv.tmp";
inline constexpr std::string_view kScanSortedFile = "qvs.tmp";

struct LogCounts {
  std::uint64_t tossCount = 0;
  std::uint64_t scanCount = 0;
};

class LineProgress {
 public:
  virtual ~LineProgress() = default;
  // With the count of lines read so far, once what the lines before the
  // last of them give has gone out, and before the last one's has. The
  // counts rise, but may skip: the lines between are handled as a batch.
  virtual void lineRead(std::uint64_t lineCount) = 0;
};

class LogPass {
 public:
  // A log that is one of the intermediate files (by any name or link) would
  // be emptied or deleted under the run: error 55, before either list file
  // is touched. The lines are looked at on the map's threads; the files are
  // the same whatever their number.
  static LogCounts run(FileTable& files, std::string_view logName, LineProgress& progress, ParallelMap& map);
};

}  // namespace qvsum
