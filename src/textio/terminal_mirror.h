// Paints the screen model on the terminal: only the rows that changed, then
// the cursor's place, and nothing at all when nothing changed. After the
// window changed its size the model is shown fitted to the new size
// (TerminalView). A terminal that takes no control sequences gets plain
// lines instead: each text and each line end as the program wrote them,
// each byte as its code page 437 glyph in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal.h"
#include "textio/terminal_view.h"

namespace qvsum {

class Console;

class TerminalMirror {
 public:
  explicit TerminalMirror(Terminal& terminal)
      : terminal_(terminal),
        plain_(terminal.present() && !terminal.takesControlSequences()) {}
  // Makes room for the largest frame of a screen this size, so that no
  // paint allocates: not even the fatal report's, when memory has run out.
  // May throw std::bad_alloc.
  void reserveFor(int rows, int columns);

  bool active() const { return terminal_.present(); }
  // True when the terminal must be painted in full (the run took the
  // terminal again, or the window changed its size, meanwhile).
  bool repaintRequested();
  // Paints what changed, or everything once the run has the terminal again
  // (it follows the terminal's foreground first).
  void paint(const Console& console);
  // After the last paint of the run: the cursor goes where what the shell
  // writes next cannot overwrite anything the run showed.
  void handOver(const Console& console);

  // What the program writes, for a plain terminal; ignored otherwise.
  void text(std::string_view bytes);
  void lineEnd();

 private:
  void paintModel(const Console& console, bool all);
  void paintView(const Console& console);
  void paintRow(int row, std::string_view cells);
  void placeCursor(int row, int column, bool visible, bool always);
  void fitToWindow(const Console& console);
  void sendPlain();

  Terminal& terminal_;
  bool plain_;
  bool rowsPainted_ = false;  // since the cursor was placed
  std::string plainText_;  // a plain terminal's text, until the paint
  TerminalView view_;  // empty while the window has the model's size
  bool repaintAll_ = false;
  int shownRow_ = 0;
  int shownColumn_ = 0;
  int shownVisible_ = -1;
};

}  // namespace qvsum
