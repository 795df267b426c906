#include "report/list_stretches.h"

#include <algorithm>

#include "report/name_hash.h"
#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/line_reader.h"
#include "textio/piece_lines.h"

namespace qvsum {
namespace {

constexpr std::size_t kLeastPiece = 16 * 1024;  // bytes
constexpr std::size_t kMostThreads = 8;
constexpr std::size_t kPiecesPerThread = 2;

}  // namespace

ListStretches::ListStretches(AreaList& list, std::uint64_t count)
    : list_(list), left_(count), threads_(WorkerCrew::usefulSize(kMostThreads)) {}

bool ListStretches::start(std::string_view bytes, bool fileEnds) {
  bytes_ = bytes;
  fileEnds_ = fileEnds;
  cutAtLineEnds(bytes, std::clamp<std::size_t>(bytes.size() / kLeastPiece, 1, kPiecesPerThread * threads_), starts_);
  while (pieces_.size() < pieceCount()) pieces_.emplace_back();
  for (std::size_t i = 0; i < pieceCount(); ++i) pieces_[i].reserve(pieceBytes(i).size(), list_.knownCount());
  if (pieceCount() > 1) {
    if (!crew_) crew_.emplace(threads_, kPiecesPerThread * threads_);
    crew_->start(pieceCount(), counter_);
  }
  return left_ > bytes.size();  // the count cannot end within these lines
}

void ListStretches::countPiece(std::size_t i) {
  std::string_view bytes = pieceBytes(i);
  pieces_[i].count(list_.kind_, bytes.data(), bytes.size(), fileEnds_ && i + 1 == pieceCount(), &list_);
}

void ListStretches::addNames(const NamePiece& piece) {
  for (std::size_t n = 0; n < piece.nameCount(); ++n) {
    const NamePiece::Name& name = piece.names()[n];
    list_.addCounted(name.name, name.hash, name.lines);
  }
}

std::size_t ListStretches::finish() {
  std::size_t pieces = pieceCount();
  // While the crew counts, the names already known are added up piece by
  // piece (the list takes no new name meanwhile), for as long as the pieces
  // are plain: counted, short of the count, and ended by a line end.
  std::size_t plain = 0;
  {
    WorkerCrew::Finish crewFinish{pieces > 1 ? &*crew_ : nullptr};
    for (std::size_t i = 0; i < pieces && plain == i; ++i) {
      if (crewFinish.crew != nullptr) {
        crewFinish.crew->waitFor(i);
      } else {
        countPiece(i);
      }
      const NamePiece& piece = pieces_[i];
      if (!piece.counted() || piece.lines() >= left_ || piece.ending().end != PieceEnd::Lines) break;
      list_.addKnownLines(piece);
      left_ -= piece.lines();
      plain = i + 1;
    }
  }
  for (std::size_t i = 0; i < plain; ++i) addNames(pieces_[i]);

  // The rest one after another: whatever ends the reading is in them.
  for (std::size_t i = plain; i < pieces; ++i) {
    NamePiece& piece = pieces_[i];
    std::string_view bytes = pieceBytes(i);
    if (piece.counted() && piece.lines() <= left_) {
      list_.addKnownLines(piece);
      addNames(piece);
      left_ -= piece.lines();
    } else {  // line by line, and no further than the count
      piece.eachName(list_.kind_, bytes.data(), bytes.size(), fileEnds_ && i + 1 == pieces, [&](std::string_view name) {
        if (left_ == 0) return;
        list_.addCounted(name, hashName(name), 1);
        --left_;
      });
    }
    if (left_ == 0) return LineReader::kFileEnded;  // the lines after them are never looked at
    switch (piece.ending().end) {
      case PieceEnd::Lines: break;
      case PieceEnd::FileEnded: return LineReader::kFileEnded;
      case PieceEnd::LineTooLong: fatalError(error::kLineTooLong, Location::ListReadLine);
    }
  }
  return starts_[pieces - 1] + pieces_[pieces - 1].ending().taken;
}

}  // namespace qvsum
