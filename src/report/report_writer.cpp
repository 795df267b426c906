/*
 * Builds a report block by counting runs of equal neighbouring lines, which works because sorting
 * has brought equal names together. writeBlock goes through the sorted file with one pending name
 * and its run length; when a different name comes, writeAreaLine puts out the pending one. The
 * total builds up in the same pass. Both methods write under the same fixed file number, so
 * writeAreaLine needs the report to be open already.
 */
#include "report/report_writer.h"

#include <new>
#include <optional>
#include <string>

#include "textio/byte_words.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/format.h"
#include "base/program_identity.h"

namespace qvsum {
namespace {

constexpr int kSortedFile = 1;
constexpr int kReport = 2;
constexpr int kNameColumn = 10;
constexpr int kCountColumn = 45;

}  // namespace

void ReportWriter::writeBlock(ListKind kind) {
  const KindDetails& details = detailsOf(kind);
  bool scan = kind == ListKind::Scan;

  // The first line is read on its own, then again as the counting pass's
  // first line, where it starts the first run.
  files_.open(kSortedFile, details.sortedFile, OpenMode::Read, Location::PrimingOpen);
  std::string previous(files_.readLine(kSortedFile, Location::PrimingReadLine));
  files_.close(kSortedFile, Location::PrimingClose);
  TextFile& sorted = files_.open(kSortedFile, details.sortedFile, OpenMode::Read, Location::CountingOpen);
  files_.open(kReport, kReportFile, OpenMode::Append, Location::ReportOpen);

  LocalTime now = clock_.localTime();
  std::string header = " ----- ";
  header += kProgramName;
  header += " v";
  header += kProgramVersion;
  header += " report for ";
  header += dateText(now);
  header += " at ";
  header += timeText(now);
  files_.write(kReport, header, Location::HeaderWrite);
  files_.endLine(kReport, Location::HeaderEnd);
  files_.endLine(kReport, Location::HeaderGapEnd);
  tabTo(files_, kReport, kNameColumn, Location::TitleTab);
  files_.write(kReport, details.title, Location::TitleWrite);
  files_.endLine(kReport, Location::TitleEnd);
  files_.endLine(kReport, Location::TitleGapEnd);

  // Scan lines count one less: an area scanned once shows 0.
  std::int64_t adjust = scan ? -1 : 0;
  // Starts at 0 because the first line is read again below. Lines A A B give runs of 2 and 1: toss
  // writes 2 and 1 with total 3, scan writes 1 and 0 with total 1.
  std::int64_t run = 0;
  std::int64_t total = 0;
  // Line by line to the end, each line's equal followers taken with it.
  LineSource& source = sorted.lines(Location::CountingAtEnd);
  std::optional<LineBatch> batch;
  // Turned into a fatal error here so that it carries the reading's own location; left to
  // Run::execute, it would be shown as RunOutOfMemory.
  try {
    batch.emplace(source.makeBatch());
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::CountingReadLine);
  }
  while (source.fill(*batch, Location::CountingAtEnd, Location::CountingReadLine)) {
    LineCursor lines(*batch);
    std::string_view line;
    while (lines.next(line)) {
      // Takes the equal followers inside this batch only; a run that goes on in the next batch is
      // joined by the comparison with previous.
      std::int64_t count = 1 + static_cast<std::int64_t>(lines.skipCopiesOf(line));
      if (sameBytes(line, previous)) {
        run += count;
      } else {
        writeAreaLine(previous, run + adjust);
        if (scan) total += run + adjust;
        run = count;
        // A copy, since the line lies in the batch, which the next fill reuses.
        previous.assign(line);
      }
      if (!scan) total += count;
    }
    // Checked after the loop, so the lines ahead of one that is too long are counted first.
    source.throwIfStoppedAtLongLine(lines.stoppedAtLongLine(), Location::CountingReadLine);
  }
  // No other name follows to put out the last run, so it is written here.
  writeAreaLine(previous, run + adjust);
  if (scan) total += run + adjust;

  tabTo(files_, kReport, kCountColumn, Location::UnderlineTab);
  files_.write(kReport, "----", Location::UnderlineWrite);
  files_.endLine(kReport, Location::UnderlineEnd);
  tabTo(files_, kReport, kNameColumn, Location::TotalLabelTab);
  files_.write(kReport, details.totalLabel, Location::TotalLabelWrite);
  tabTo(files_, kReport, kCountColumn, Location::TotalCountTab);
  files_.write(kReport, formatCount(total), Location::TotalCountWrite);
  files_.endLine(kReport, Location::TotalEnd);
  files_.endLine(kReport, Location::BlockGapEnd);

  // The deletions come last: a fatal error further up leaves by exception and keeps both files.
  files_.closeAll(Location::BlockCloseAll);
  removeFile(files_.os(), details.listFile, Location::BlockRemoveList);
  removeFile(files_.os(), details.sortedFile, Location::BlockRemoveSorted);
}

void ReportWriter::writeAreaLine(std::string_view name, std::int64_t value) {
  tabTo(files_, kReport, kNameColumn, Location::AreaNameTab);
  files_.write(kReport, name, Location::AreaNameWrite);
  tabTo(files_, kReport, kCountColumn, Location::AreaCountTab);
  files_.write(kReport, formatCount(value), Location::AreaCountWrite);
  files_.endLine(kReport, Location::AreaEnd);
}

}  // namespace qvsum
