#include "logpass/log_piece.h"

#include "logpass/line_classifier.h"
#include "textio/line_reader.h"

namespace qvsum {
namespace {

// A line holding a marker gives an entry of at most the line and its CR LF,
// a line ended by CR alone one byte more than it took: so a kind's bytes
// and entries are bounded by the shortest line that gives one.
constexpr std::size_t kShortestTossLine = 21;  // "Processing Message in"
constexpr std::size_t kShortestScanLine = 9;   // "Scanning "

std::size_t entriesWithin(std::size_t size, std::size_t shortestLine) { return size / shortestLine + 1; }

}  // namespace

void LogPiece::Entries::reserve(std::size_t bytes, std::size_t entries) {
  bytes_.reset(new char[bytes]);
  ends_.reset(new std::uint32_t[entries]);
  lines_.reset(new std::uint32_t[entries]);
}

void LogPiece::reserve(std::size_t size) {
  if (size <= capacity_) return;
  if (!stops_) stops_.reset(new std::uint32_t[line_stops::kBatch + line_stops::kBlock]);
  marks_.reset(new BlockMarks[line_stops::marksFor(size)]());
  std::size_t tossEntries = entriesWithin(size, kShortestTossLine);
  std::size_t scanEntries = entriesWithin(size, kShortestScanLine);
  toss_.reserve(size + 2 * tossEntries, tossEntries);
  scan_.reserve(size + 2 * scanEntries, scanEntries);
  capacity_ = size;
}

void LogPiece::take(std::string_view line, LineMarks marks) {
  LineEntries entries = classifyMarkedLine(line, marks);
  std::uint32_t index = static_cast<std::uint32_t>(lines_++);
  if (entries.hasToss) toss_.add(entries.tossEntry, index);
  if (entries.hasScan) scan_.add(entries.scanEntry, index);
}

void LogPiece::scan(const char* bytes, std::size_t size, bool fileEnds) {
  toss_.clear();
  scan_.clear();
  lines_ = 0;
  PieceLines lines = forEachPieceLine<MarkerStarts>(bytes, size, fileEnds, LineReader::kMaxLineLength, stops_.get(),
                                                    marks_.get(), [this](std::string_view line, LineMarks marks) {
                                                      take(line, marks);
                                                    });
  taken_ = lines.taken;
  end_ = lines.end;
}

}  // namespace qvsum
