#include "logpass/log_pass.h"

#include "logpass/line_classifier.h"

namespace qvsum {
namespace {

constexpr int kLogFile = 1;
constexpr int kTossList = 2;
constexpr int kScanList = 3;

}  // namespace

LogCounts LogPass::run(FileTable& files, std::string_view logName, LineProgress& progress) {
  // The log first: a log that cannot be opened leaves both lists untouched.
  files.open(kLogFile, logName, OpenMode::Read, Location::LogOpen);
  files.open(kTossList, kTossListFile, OpenMode::Write, Location::TossListOpen);
  files.open(kScanList, kScanListFile, OpenMode::Write, Location::ScanListOpen);
  TextFile& log = files.file(kLogFile, Location::LogReadLine);
  TextFile& tossList = files.file(kTossList, Location::TossEntryWrite);
  TextFile& scanList = files.file(kScanList, Location::ScanEntryWrite);

  LogCounts counts;
  std::uint64_t lineCount = 0;
  while (!log.atEnd(Location::LogAtEnd)) {
    std::string_view line = log.readLine(Location::LogReadLine);
    progress.lineRead(++lineCount);
    LineEntries entries = classifyLine(line);
    if (entries.hasToss) {
      tossList.write(entries.tossEntry, Location::TossEntryWrite);
      tossList.endLine(Location::TossEntryEnd);
      ++counts.tossCount;
    }
    if (entries.hasScan) {
      scanList.write(entries.scanEntry, Location::ScanEntryWrite);
      scanList.endLine(Location::ScanEntryEnd);
      ++counts.scanCount;
    }
  }
  files.close(kLogFile, Location::LogClose);
  files.close(kTossList, Location::TossListClose);
  files.close(kScanList, Location::ScanListClose);
  return counts;
}

}  // namespace qvsum
