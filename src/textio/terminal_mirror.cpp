#include "textio/terminal_mirror.h"

#include <string>

#include "textio/console.h"
#include "textio/cp437.h"

namespace qvsum {
namespace {

constexpr std::string_view kNormalColours = "\x1b[0;37;40m";  // light grey on black
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

void appendMove(std::string& frame, int row, int column) {
  frame += "\x1b[";
  frame += std::to_string(row);
  frame += ';';
  frame += std::to_string(column);
  frame += 'H';
}

}  // namespace

void TerminalMirror::reserveFor(int rows, int columns) {
  if (!active()) return;
  constexpr std::size_t kMove = 16;        // ESC [ row ; column H, with room to spare
  constexpr std::size_t kGlyphBytes = 3;   // the longest UTF-8 form of a glyph
  std::size_t perRow = kMove + kGlyphBytes * static_cast<std::size_t>(columns);
  frame_.reserve(kNormalColours.size() + static_cast<std::size_t>(rows) * perRow + kMove + kShowCursor.size());
}

bool TerminalMirror::repaintRequested() {
  if (terminal_.takeRepaintRequest()) repaintAll_ = true;
  return repaintAll_;
}

void TerminalMirror::paint(const Console& console) {
  if (!active()) return;
  bool all = repaintRequested();
  frame_.clear();
  for (int row = 1; row <= console.rows(); ++row) {
    if (!all && !console.rowDirty(row)) continue;
    if (frame_.empty()) frame_ += kNormalColours;
    appendMove(frame_, row, 1);
    for (char cell : console.rowText(row)) frame_ += cp437Glyph(static_cast<unsigned char>(cell));
  }
  // A held-back scroll leaves the cursor beyond the last row: show it in
  // the last cell until the scroll is made.
  int row = console.scrollHeldBack() ? console.rows() : console.cursorRow();
  int column = console.scrollHeldBack() ? console.columns() : console.cursorColumn();
  int visible = console.cursorVisible() ? 1 : 0;
  if (!frame_.empty() || all || row != shownRow_ || column != shownColumn_ ||
      visible != shownVisible_) {
    appendMove(frame_, row, column);
    frame_ += visible ? kShowCursor : kHideCursor;
    terminal_.write(frame_);
  }
  shownRow_ = row;
  shownColumn_ = column;
  shownVisible_ = visible;
  repaintAll_ = false;
}

}  // namespace qvsum
