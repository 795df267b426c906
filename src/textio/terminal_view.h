// The screen model fitted to a terminal whose window no longer has the
// model's size (it changed during the run): each row's text wrapped to the
// window's width, and where the rows do not all fit, the last of them down
// to the cursor. So the rows around the cursor stay legible and every text
// is shown whole. The model itself keeps the size it had at the start.
#pragma once

#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace qvsum {

class Console;

class TerminalView {
 public:
  // For a window of that size; until then the view is empty. May throw
  // std::bad_alloc; fitting allocates nothing.
  void resize(ScreenSize window);
  void reset();
  bool empty() const { return rows_ == 0; }

  void fit(const Console& console);
  // Whether a row differs from what the window shows (every row after a
  // resize or a repaint in full).
  bool rowChanged(int row) const;
  void repaintAll() { fresh_ = true; }
  void painted() { fresh_ = false; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The bytes of one row of the window, as many as it has columns.
  std::string_view rowText(int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<char> cells_;
  std::vector<char> previous_;
  bool fresh_ = true;  // nothing of the view is on the window yet
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
};

}  // namespace qvsum
