#include "logpass/log_pass.h"

#include "logpass/log_stretches.h"
#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/os_errors.h"

namespace qvsum {
namespace {

constexpr int kLogFile = 1;
constexpr int kTossList = 2;
constexpr int kScanList = 3;

// Writing the lists would empty a log that is one of them under the pass,
// and the phases would delete one that is a sorted file: the user's log
// would be lost, and the report wrong. Counted as the log's opening.
void refuseIntermediateLog(Os& os, std::string_view logName) {
  FileStatus log;
  if (unlessInterrupted(os.pathStatus(resolveFileName(os, logName), log)) != 0) return;  // a device
  for (std::string_view name : {kTossListFile, kScanListFile, kTossSortedFile, kScanSortedFile}) {
    FileStatus other;
    if (unlessInterrupted(os.pathStatus(resolveFileName(os, name), other)) == 0 && other.device == log.device &&
        other.inode == log.inode) {
      fatalError(error::kFileAlreadyOpen, Location::LogOpen);
    }
  }
}

}  // namespace

LogCounts LogPass::run(FileTable& files, std::string_view logName, LineProgress& progress, LogPassSharing sharing) {
  // The log first: a log that cannot be opened leaves both lists untouched.
  TextFile& log = files.open(kLogFile, logName, OpenMode::Read, Location::LogOpen, true);
  refuseIntermediateLog(files.os(), logName);
  TextFile& tossList = files.open(kTossList, kTossListFile, OpenMode::Write, Location::TossListOpen);
  TextFile& scanList = files.open(kScanList, kScanListFile, OpenMode::Write, Location::ScanListOpen);

  LogStretches stretches(tossList, scanList, progress, sharing);
  log.forEachSpan(stretches, Location::LogAtEnd, Location::LogReadLine);
  files.close(kLogFile, Location::LogClose);
  files.close(kTossList, Location::TossListClose);
  files.close(kScanList, Location::ScanListClose);
  return stretches.counts();
}

}  // namespace qvsum
