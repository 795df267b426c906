// Appends one kind's block to "qvsum.rpt": a header with date and time, the
// title, a line per distinct area of the sorted file with its count, the
// underline and the total. Then closes everything and deletes the kind's
// list and sorted files.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "report/list_kind.h"
#include "textio/file_table.h"

namespace qvsum {

inline constexpr std::string_view kReportFile = "qvsum.rpt";

class ReportWriter {
 public:
  ReportWriter(FileTable& files, Clock& clock) : files_(files), clock_(clock) {}
  void writeBlock(ListKind kind);

 private:
  void writeAreaLine(std::string_view name, std::int64_t value);

  FileTable& files_;
  Clock& clock_;
};

}  // namespace qvsum
