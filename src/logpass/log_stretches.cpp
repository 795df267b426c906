#include "logpass/log_stretches.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/line_reader.h"

namespace qvsum {
namespace {

constexpr std::size_t kMostThreads = 8;  // more gain nothing: writing the lists is one thread's work

}  // namespace

LogStretches::LogStretches(TextFile& tossList, TextFile& scanList, LineProgress& progress,
                           LogPassSharing sharing)
    : commit_(tossList, scanList, progress),
      sharing_(sharing),
      threads_(sharing.threads != 0 ? sharing.threads : WorkerCrew::usefulSize(kMostThreads)) {
  sharing_.leastPiece = std::max<std::size_t>(sharing_.leastPiece, 1);
}

std::size_t LogStretches::cut(std::string_view bytes) {
  // Twice as many pieces as threads: the first are written while the crew
  // is still at the last.
  std::size_t pieces = std::clamp<std::size_t>(bytes.size() / sharing_.leastPiece, 1, 2 * threads_);
  starts_.assign(1, 0);
  for (std::size_t i = 1; i < pieces; ++i) {
    std::size_t from = std::max(bytes.size() / pieces * i, starts_.back());
    const void* found = std::memchr(bytes.data() + from, '\r', bytes.size() - from);
    if (found == nullptr) break;
    std::size_t next = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
    if (next < bytes.size() && bytes[next] == '\n') ++next;
    if (next >= bytes.size()) break;
    starts_.push_back(next);
  }
  starts_.push_back(bytes.size());
  return starts_.size() - 1;
}

void LogStretches::makeRoom(std::size_t pieces, std::size_t largest) {
  largest = std::bit_ceil(largest);  // room that lasts: pieces differ a little from read to read
  try {
    if (pieces_.size() < pieces) pieces_.resize(pieces);
    for (std::size_t i = 0; i < pieces; ++i) pieces_[i].reserve(largest);
    if (pieces > 1 && !crew_) crew_.emplace(threads_);
  } catch (const std::bad_alloc&) {
    fatalError(error::kOutOfMemory, Location::LogReadLine);
  }
}

std::size_t LogStretches::take(std::string_view bytes, bool fileEnds) {
  std::size_t pieces = cut(bytes);
  std::size_t largest = 0;
  for (std::size_t i = 0; i < pieces; ++i) largest = std::max(largest, starts_[i + 1] - starts_[i]);
  makeRoom(pieces, largest);
  auto scanPiece = [&](std::size_t i) {
    pieces_[i].scan(bytes.data() + starts_[i], starts_[i + 1] - starts_[i], fileEnds && i + 1 == pieces);
  };
  // Each piece is written as soon as it and those before it are done,
  // while the crew looks at the next; whatever ends the run here waits for
  // the crew to let go of the bytes first.
  struct CrewDone {
    WorkerCrew* crew;
    ~CrewDone() {
      if (crew != nullptr) crew->finish();
    }
  } crewDone{pieces > 1 ? &*crew_ : nullptr};
  if (pieces == 1) {
    scanPiece(0);
  } else {
    crew_->start(pieces, scanPiece);
  }
  for (std::size_t i = 0; i < pieces; ++i) {
    if (crewDone.crew != nullptr) crewDone.crew->waitFor(i);
    const LogPiece& piece = pieces_[i];
    commit_.write(piece, lines_);
    lines_ += piece.lines();
    counts_.tossCount += piece.toss().count();
    counts_.scanCount += piece.scanned().count();
    switch (piece.end()) {
      case LogPiece::End::Lines: break;
      case LogPiece::End::FileEnded: return LineReader::kFileEnded;
      case LogPiece::End::LineTooLong: fatalError(error::kLineTooLong, Location::LogReadLine);
    }
  }
  return starts_[pieces - 1] + pieces_[pieces - 1].taken();
}

}  // namespace qvsum
