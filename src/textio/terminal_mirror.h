// Paints the screen model on the terminal with ECMA-48 sequences: only the
// rows that changed, each cell as its code page 437 glyph in UTF-8.
#pragma once

#include <string>

#include "platform/terminal.h"

namespace qvsum {

class Console;

class TerminalMirror {
 public:
  explicit TerminalMirror(Terminal& terminal) : terminal_(terminal) {}
  // Makes room for the largest frame of a screen this size, so that no
  // paint allocates: not even the fatal report's, when memory has run out.
  // May throw std::bad_alloc.
  void reserveFor(int rows, int columns);

  bool active() const { return terminal_.present(); }
  // True when the terminal must be painted in full (the process was
  // stopped and continued meanwhile).
  bool repaintRequested();
  void paint(const Console& console);
  // After the last paint of the run: the cursor goes where what the shell
  // writes next cannot overwrite anything the run showed.
  void handOver(const Console& console);

 private:
  void paintModel(const Console& console, bool all);
  void placeCursor(int row, int column, bool visible, bool always);

  Terminal& terminal_;
  std::string frame_;  // reused: painting allocates only when a frame grows
  bool repaintAll_ = false;
  int shownRow_ = 0;
  int shownColumn_ = 0;
  int shownVisible_ = -1;
};

}  // namespace qvsum
