// The area names of one piece of a list file, counted apart from the area
// list so that the pieces of a read can be counted side by side: each
// distinct name of the piece once, in the order of first appearance, with
// its hash and its number of lines. A piece of too many distinct names is
// left for the list to take line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "report/list_kind.h"
#include "textio/line_reader.h"
#include "textio/piece_lines.h"

namespace qvsum {

// A scan entry's area name ends at its first ".". The dots of each block are
// marked as the line ends are looked for, so a short entry's first dot is
// known without a search.
struct DotMarks {
  static constexpr bool kMarks = true;
  static BlockMarks inBlock(const char* bytes);
};
std::string_view scanAreaName(std::string_view entry, LineMarks dots);

// The names a list already holds, to be looked up from several threads at
// once while the list takes no new one.
class KnownNames {
 public:
  virtual ~KnownNames() = default;
  virtual std::size_t knownCount() const = 0;
  // The name's position, which may be knownCount() or more (not one of
  // them then), or SIZE_MAX for a name not held.
  virtual std::size_t find(std::string_view name, std::uint64_t hash) const = 0;
};

class NamePiece {
 public:
  struct Name {
    std::string_view name;  // in the bytes read
    std::uint64_t hash;
    std::uint64_t lines;
  };
  static constexpr std::size_t kMostNames = 2048;

  NamePiece();  // may throw std::bad_alloc
  // Room for a piece of `size` bytes and `known` known names; may throw
  // std::bad_alloc.
  void reserve(std::size_t size, std::size_t known);
  // bytes[0, size) as the lines of a list file of `kind` (see
  // forEachPieceLine); at most the size reserved. The names `known` holds
  // (as many as reserved for, at most) are counted by their position, the
  // others by name.
  void count(ListKind kind, const char* bytes, std::size_t size, bool fileEnds, const KnownNames* known);

  // Hands visit(name) the area name of every line of the piece, with the
  // piece's own room (see count).
  template <class Visit>
  PieceLines eachName(ListKind kind, const char* bytes, std::size_t size, bool fileEnds, Visit&& visit) {
    if (kind == ListKind::Scan) {
      return forEachPieceLine<DotMarks>(bytes, size, fileEnds, LineReader::kMaxLineLength, stops_.get(), marks_.get(),
                                        [&](std::string_view line, LineMarks dots) { visit(scanAreaName(line, dots)); });
    }
    return forEachPieceLine<NoMarks>(bytes, size, fileEnds, LineReader::kMaxLineLength, stops_.get(), marks_.get(),
                                     [&](std::string_view line, LineMarks) { visit(line); });
  }

  // False when the piece held more than kMostNames distinct names: nothing
  // below counts then.
  bool counted() const { return counted_; }
  const Name* names() const { return names_.get(); }  // the names not known
  // Lines of each known name, by its position.
  const std::uint32_t* knownLines() const { return knownLines_.get(); }
  std::size_t knownCount() const { return knownCount_; }
  std::size_t nameCount() const { return nameCount_; }
  std::uint64_t lines() const { return lines_; }
  PieceLines ending() const { return ending_; }

 private:
  static constexpr std::size_t kSlots = 2 * kMostNames;  // a power of two
  bool countName(std::string_view name, std::uint64_t hash);

  std::unique_ptr<Name[]> names_;
  std::unique_ptr<std::uint16_t[]> slots_;  // position in names_ + 1; 0: free
  std::unique_ptr<std::uint32_t[]> stops_;
  std::unique_ptr<BlockMarks[]> marks_;
  std::size_t markCapacity_ = 0;
  std::unique_ptr<std::uint32_t[]> knownLines_;
  std::size_t knownCapacity_ = 0;
  std::size_t knownCount_ = 0;
  std::size_t nameCount_ = 0;
  std::uint64_t lines_ = 0;
  bool counted_ = true;
  PieceLines ending_;
};

}  // namespace qvsum
