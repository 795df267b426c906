// Reads a list file into an area list a stretch at a time: each stretch is
// cut at line ends into pieces whose names a crew of threads counts side by
// side, and the counts go into the list in order, so that it takes exactly
// the kind's count of lines and never looks past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/worker_crew.h"
#include "report/area_list.h"
#include "report/name_piece.h"

namespace qvsum {

class ListStretches {
 public:
  ListStretches(AreaList& list, std::uint64_t count);

  // A taker for TextFile::forEachSpan: start() sets the crew to work on the
  // stretch, finish() adds its names. May throw std::bad_alloc.
  bool start(std::string_view bytes, bool fileEnds);
  std::size_t finish();
  std::uint64_t left() const { return left_; }  // lines of the count not found

 private:
  std::string_view pieceBytes(std::size_t i) const { return bytes_.substr(starts_[i], starts_[i + 1] - starts_[i]); }
  std::size_t pieceCount() const { return starts_.size() - 1; }
  void countPiece(std::size_t i);
  void addNames(const NamePiece& piece);
  struct Counter {
    ListStretches* stretches;
    void operator()(std::size_t i) const { stretches->countPiece(i); }
  };

  AreaList& list_;
  std::uint64_t left_;
  std::size_t threads_;
  std::string_view bytes_;
  bool fileEnds_ = false;
  std::vector<std::size_t> starts_;
  std::vector<NamePiece> pieces_;
  std::optional<WorkerCrew> crew_;  // started for the first stretch worth sharing out
  Counter counter_{this};
};

}  // namespace qvsum
