// The entries of one stretch of whole log lines, found apart from the lists
// they go to, so that the stretches of a buffer can be looked at side by
// side and their entries written in log order afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "textio/piece_lines.h"

namespace qvsum {

// Each piece on cache lines of its own: the counters of pieces looked at
// side by side must not share one.
class alignas(64) LogPiece {
 public:
  // One kind's entries, each with its CR LF, in log order.
  class Entries {
   public:
    std::string_view bytes() const { return {bytes_.get(), size_}; }
    std::size_t count() const { return count_; }
    // Where entry i ends in bytes(), and the line of the piece (from 0) it
    // comes from; both ascending.
    const std::uint32_t* ends() const { return ends_.get(); }
    const std::uint32_t* lines() const { return lines_.get(); }

   private:
    friend class LogPiece;
    void reserve(std::size_t bytes, std::size_t entries);
    void clear() { size_ = count_ = 0; }
    void add(std::string_view entry, std::uint32_t line) {
      char* at = bytes_.get() + size_;
      std::memcpy(at, entry.data(), entry.size());
      at[entry.size()] = '\r';
      at[entry.size() + 1] = '\n';
      size_ += entry.size() + 2;
      ends_[count_] = static_cast<std::uint32_t>(size_);
      lines_[count_] = line;
      ++count_;
    }

    std::unique_ptr<char[]> bytes_;
    std::unique_ptr<std::uint32_t[]> ends_;
    std::unique_ptr<std::uint32_t[]> lines_;
    std::size_t size_ = 0;
    std::size_t count_ = 0;
  };

  // Room for a piece of `size` bytes; may throw std::bad_alloc.
  void reserve(std::size_t size);

  // Looks at the lines of bytes[0, size) (at most the size reserved), which
  // starts at a line's start, as the line reader would give them: every
  // line ended by a CR (with the LF after it, when `size` holds it) or by a
  // 0x1A, and, when `fileEnds`, the rest as the last line if not empty.
  void scan(const char* bytes, std::size_t size, bool fileEnds);

  const Entries& toss() const { return toss_; }
  const Entries& scanned() const { return scan_; }
  std::uint64_t lines() const { return lines_; }  // looked at, and given their entries
  std::size_t taken() const { return taken_; }    // the bytes of those lines
  PieceEnd end() const { return end_; }

 private:
  void take(std::string_view line, LineMarks marks);

  Entries toss_;
  Entries scan_;
  std::unique_ptr<std::uint32_t[]> stops_;
  std::unique_ptr<BlockMarks[]> marks_;
  std::size_t capacity_ = 0;
  std::uint64_t lines_ = 0;
  std::size_t taken_ = 0;
  PieceEnd end_ = PieceEnd::Lines;
};

}  // namespace qvsum
