// Writes the entries of the pieces of a log, in log order, to the two list
// files exactly as the per-line pass would have written them: the same
// bytes, each list handed to the system at the same line and at the same
// place in that line's entry (text or line end, which tells the failure's
// location), and each of those lines' counts shown on the progress
// display first. So a failure, or an end request, finds the lists holding
// what they would have held.
#pragma once

#include <cstdint>

#include "logpass/log_pass.h"
#include "logpass/log_piece.h"
#include "textio/text_file.h"

namespace qvsum {

class EntryCommit {
 public:
  EntryCommit(TextFile& tossList, TextFile& scanList, LineProgress& progress)
      : tossList_(tossList), scanList_(scanList), progress_(progress) {}

  // The piece's lines follow the `linesBefore` lines written so far.
  void write(const LogPiece& piece, std::uint64_t linesBefore);

 private:
  TextFile& tossList_;
  TextFile& scanList_;
  LineProgress& progress_;
};

}  // namespace qvsum
