#include "logpass/log_stretches.h"

#include <algorithm>
#include <bit>
#include <new>

#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/line_reader.h"

namespace qvsum {
namespace {

constexpr std::size_t kMostThreads = 8;  // more gain nothing: writing the lists is one thread's work
// The first pieces are written while the crew is still at the last.
constexpr std::size_t kPiecesPerThread = 2;

}  // namespace

LogStretches::LogStretches(TextFile& tossList, TextFile& scanList, LineProgress& progress,
                           LogPassSharing sharing)
    : commit_(tossList, scanList, progress),
      sharing_(sharing),
      threads_(WorkerCrew::usefulSize(sharing.threads != 0 ? sharing.threads : kMostThreads)) {
  sharing_.leastPiece = std::max<std::size_t>(sharing_.leastPiece, 1);
}

std::size_t LogStretches::cut(std::string_view bytes) {
  cutAtLineEnds(bytes, std::clamp<std::size_t>(bytes.size() / sharing_.leastPiece, 1, kPiecesPerThread * threads_),
                starts_);
  return starts_.size() - 1;
}

void LogStretches::makeRoom(std::size_t pieces, std::size_t largest) {
  largest = std::bit_ceil(largest);  // room that lasts: pieces differ a little from read to read
  try {
    if (pieces_.size() < pieces) pieces_.resize(pieces);
    for (std::size_t i = 0; i < pieces; ++i) pieces_[i].reserve(largest);
    if (pieces > 1 && !crew_) crew_.emplace(threads_, kPiecesPerThread * threads_);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::LogReadLine);
  }
}

bool LogStretches::start(std::string_view bytes, bool fileEnds) {
  bytes_ = bytes;
  fileEnds_ = fileEnds;
  std::size_t pieces = cut(bytes);
  std::size_t largest = 0;
  for (std::size_t i = 0; i < pieces; ++i) largest = std::max(largest, starts_[i + 1] - starts_[i]);
  makeRoom(pieces, largest);
  if (pieces > 1) crew_->start(pieces, scanner_);
  return true;
}

void LogStretches::scanPiece(std::size_t i) {
  std::size_t pieces = starts_.size() - 1;
  pieces_[i].scan(bytes_.data() + starts_[i], starts_[i + 1] - starts_[i], fileEnds_ && i + 1 == pieces);
}

std::size_t LogStretches::finish() {
  std::size_t pieces = starts_.size() - 1;
  WorkerCrew::Finish crewFinish{pieces > 1 ? &*crew_ : nullptr};
  // Each piece is written as soon as it and those before it are done,
  // while the crew looks at the next ones.
  for (std::size_t i = 0; i < pieces; ++i) {
    if (crewFinish.crew != nullptr) {
      crewFinish.crew->waitFor(i);
    } else {
      scanPiece(i);
    }
    const LogPiece& piece = pieces_[i];
    commit_.write(piece, lines_);
    lines_ += piece.lines();
    counts_.tossCount += piece.toss().count();
    counts_.scanCount += piece.scanned().count();
    switch (piece.end()) {
      case PieceEnd::Lines: break;
      case PieceEnd::FileEnded: return LineReader::kFileEnded;
      case PieceEnd::LineTooLong: fatalError(error::kLineTooLong, Location::LogReadLine);
    }
  }
  return starts_[pieces - 1] + pieces_[pieces - 1].taken();
}

}  // namespace qvsum
