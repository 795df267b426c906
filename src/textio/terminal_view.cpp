/*
 * Lays the console's rows out for a window of another size and tells which window rows differ from
 * the frame before. resize() sizes two equal buffers; each fit() swaps them and draws the new
 * frame, and rowChanged() compares the two. A narrower window wraps long rows, and a lower one
 * shows the last lines that still include the cursor's.
 */
#include "textio/terminal_view.h"

#include <algorithm>
#include <cstring>

#include "textio/console.h"

namespace qvsum {
namespace {

std::size_t cellCount(int rows, int columns) {
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

// The used part of a model row: up to its last glyph, or to the cursor
// when it stands on that row.
int usedLength(std::string_view text, int cursorColumn) {
  std::size_t last = text.find_last_not_of(' ');
  int length = last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
  return std::max(length, cursorColumn);
}

}  // namespace

void TerminalView::resize(ScreenSize window) {
  std::size_t cells = cellCount(window.rows, window.columns);
  cells_.assign(cells, ' ');
  previous_.assign(cells, ' ');
  rows_ = window.rows;
  columns_ = window.columns;
  fresh_ = true;
}

void TerminalView::reset() {
  rows_ = 0;
  columns_ = 0;
  cells_.clear();
  previous_.clear();
}

void TerminalView::fit(const Console& console) {
  if (empty()) return;
  // The last frame becomes the one compared against, so its changed rows must be painted before
  // the next call.
  std::swap(cells_, previous_);
  std::fill(cells_.begin(), cells_.end(), ' ');
  // A held-back scroll leaves the cursor in the last cell until it is made.
  bool heldBack = console.scrollHeldBack();
  int modelCursorRow = heldBack ? console.rows() : console.cursorRow();
  int modelCursorColumn = heldBack ? console.columns() : console.cursorColumn();
  bool wraps = columns_ < console.columns();
  auto usedOf = [&](int row) {
    return usedLength(console.rowText(row), row == modelCursorRow ? modelCursorColumn : 0);
  };
  // Rounds up, with one line even for an empty row: in 40 columns, 41 used cells take two lines.
  auto linesOf = [&](int used) { return wraps ? std::max(1, (used + columns_ - 1) / columns_) : 1; };

  // Where the cursor and the last glyph fall once every row is wrapped.
  long line = 0;
  long cursorLine = 0;
  long bottom = 0;
  for (int row = 1; row <= console.rows(); ++row) {
    int used = usedOf(row);
    if (row == modelCursorRow) {
      cursorLine = line + (wraps ? (modelCursorColumn - 1) / columns_ : 0);
      cursorColumn_ = wraps ? (modelCursorColumn - 1) % columns_ + 1 : modelCursorColumn;
    }
    if (used > 0) bottom = line + linesOf(used) - 1;
    line += linesOf(used);
  }
  bottom = std::max(bottom, cursorLine);
  long top = std::min(cursorLine, std::max(0L, bottom + 1 - rows_));
  cursorRow_ = static_cast<int>(cursorLine - top) + 1;

  line = 0;
  for (int row = 1; row <= console.rows() && line < top + rows_; ++row) {
    std::string_view text = console.rowText(row);
    int lines = linesOf(usedOf(row));
    for (int piece = 0; piece < lines; ++piece, ++line) {
      if (line < top || line >= top + rows_) continue;
      // The last piece may be short (80 cells in 30 columns: 30, 30, 20); the spaces filled in
      // above pad it.
      std::string_view part = wraps ? text.substr(static_cast<std::size_t>(piece * columns_),
                                                  static_cast<std::size_t>(columns_))
                                    : text;
      std::memcpy(cells_.data() + cellCount(static_cast<int>(line - top), columns_), part.data(), part.size());
    }
  }
}

bool TerminalView::rowChanged(int row) const {
  // After resize() the other buffer holds spaces, whatever the terminal shows, so comparing would
  // miss rows that are now blank.
  if (fresh_) return true;
  std::size_t start = cellCount(row - 1, columns_);
  return std::memcmp(cells_.data() + start, previous_.data() + start, static_cast<std::size_t>(columns_)) != 0;
}

std::string_view TerminalView::rowText(int row) const {
  return {cells_.data() + cellCount(row - 1, columns_), static_cast<std::size_t>(columns_)};
}

}  // namespace qvsum
