#include "textio/terminal_mirror.h"

#include <algorithm>
#include <new>
#include <string>

#include "textio/console.h"
#include "base/cp437.h"

namespace qvsum {
namespace {

constexpr std::size_t kPlainRoom = 4096;  // a plain terminal's text waits here for the paint

bool blank(std::string_view cells) { return cells.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; }

// The first row from which what the shell writes overwrites nothing: the
// cursor's own when the rest of the screen from the cursor is blank, else
// the row after the last glyph (one past the last row: the terminal must
// scroll first). 0: the cursor may stay.
template <typename Screen>
int rowForTheShell(const Screen& screen, int cursorRow, int cursorColumn) {
  int lastUsed = 0;
  for (int row = 1; row <= screen.rows(); ++row) {
    if (!blank(screen.rowText(row))) lastUsed = row;
  }
  bool restBlank = lastUsed < cursorRow ||
                   (lastUsed == cursorRow &&
                    blank(screen.rowText(cursorRow).substr(static_cast<std::size_t>(cursorColumn - 1))));
  return restBlank ? 0 : lastUsed + 1;
}

}  // namespace

void TerminalMirror::reserveFor(int rows, int columns) {
  if (!active()) return;
  if (plain_) {
    plainText_.reserve(kPlainRoom);
  } else {
    terminal_.reserveFor(rows, columns);
  }
}

bool TerminalMirror::repaintRequested() {
  if (terminal_.takeRepaintRequest() && !plain_) repaintAll_ = true;
  return repaintAll_;
}

void TerminalMirror::text(std::string_view bytes) {
  if (!plain_ || !active()) return;
  for (char byte : bytes) {
    std::string_view glyph = cp437Glyph(static_cast<unsigned char>(byte));
    if (plainText_.size() + glyph.size() > plainText_.capacity()) sendPlain();
    plainText_ += glyph;
  }
}

void TerminalMirror::lineEnd() {
  if (!plain_ || !active()) return;
  if (plainText_.size() + 1 > plainText_.capacity()) sendPlain();
  plainText_ += '\n';
}

void TerminalMirror::sendPlain() {
  terminal_.write(plainText_);
  plainText_.clear();
}

void TerminalMirror::paint(const Console& console) {
  if (!active()) return;
  terminal_.followForeground();
  if (plain_) {
    if (!plainText_.empty()) sendPlain();
    return;
  }
  bool all = repaintRequested();
  if (all) fitToWindow(console);
  if (view_.empty()) {
    paintModel(console, all);
  } else {
    paintView(console);
  }
  repaintAll_ = false;
}

// On a repaint in full the window may have a new size: the model is then
// shown through a view of that size, or as it is once the sizes agree
// again. A view that cannot be had leaves the model's paint as it was.
void TerminalMirror::fitToWindow(const Console& console) {
  ScreenSize window = terminal_.size();
  bool sameSize = window.rows <= 0 || window.columns <= 0 ||
                  (window.rows == console.rows() && window.columns == console.columns());
  if (sameSize) {
    view_.reset();
    return;
  }
  try {
    if (window.rows != view_.rows() || window.columns != view_.columns()) {
      view_.resize(window);
      terminal_.reserveFor(window.rows, window.columns);
    }
    view_.repaintAll();
  } catch (const std::bad_alloc&) {
    view_.reset();
  }
}

void TerminalMirror::paintRow(int row, std::string_view cells) {
  terminal_.paintRow(row, cells);
  rowsPainted_ = true;
}

void TerminalMirror::paintModel(const Console& console, bool all) {
  for (int row = 1; row <= console.rows(); ++row) {
    if (all || console.rowDirty(row)) paintRow(row, console.rowText(row));
  }
  // A held-back scroll leaves the cursor beyond the last row: show it in
  // the last cell until the scroll is made.
  bool heldBack = console.scrollHeldBack();
  placeCursor(heldBack ? console.rows() : console.cursorRow(),
              heldBack ? console.columns() : console.cursorColumn(), console.cursorVisible(), all);
}

void TerminalMirror::paintView(const Console& console) {
  view_.fit(console);
  for (int row = 1; row <= view_.rows(); ++row) {
    if (view_.rowChanged(row)) paintRow(row, view_.rowText(row));
  }
  view_.painted();
  placeCursor(view_.cursorRow(), view_.cursorColumn(), console.cursorVisible(), false);
}

// Ends the paint with the cursor, unless nothing changed.
void TerminalMirror::placeCursor(int row, int column, bool visible, bool always) {
  int shown = visible ? 1 : 0;
  if (rowsPainted_ || always || row != shownRow_ || column != shownColumn_ || shown != shownVisible_) {
    terminal_.placeCursor(row, column, visible);
  }
  rowsPainted_ = false;
  shownRow_ = row;
  shownColumn_ = column;
  shownVisible_ = shown;
}

void TerminalMirror::handOver(const Console& console) {
  if (!active() || plain_) return;
  int row = 0;
  int rows = 0;
  if (view_.empty()) {
    bool heldBack = console.scrollHeldBack();
    row = heldBack ? console.rows() + 1
                   : rowForTheShell(console, console.cursorRow(), console.cursorColumn());
    rows = console.rows();
  } else {
    row = rowForTheShell(view_, view_.cursorRow(), view_.cursorColumn());
    rows = view_.rows();
  }
  if (row == 0) return;
  // Past the last row the terminal scrolls: the last row stays shown above
  // the shell's.
  terminal_.moveForTheShell(std::min(row, rows), row > rows);
}

}  // namespace qvsum
