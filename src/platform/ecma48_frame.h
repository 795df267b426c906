// The ECMA-48 control sequences that paint rows of code page 437 cells on a
// terminal: each row a move and its cells as UTF-8 glyphs, the frame ended
// by the cursor's place and whether it shows, so that one write paints it.
// The POSIX terminal paints with it; test doubles of such a terminal
// record what it would write.
#pragma once

#include <string>
#include <string_view>

namespace qvsum {

class Ecma48Frame {
 public:
  // Makes room for the largest frame of a screen this size, so that no
  // frame of it allocates. May throw std::bad_alloc.
  void reserveFor(int rows, int columns);
  void giveBackRoom();

  // One row (1-based); the first of a frame sets the run's colours.
  void addRow(int row, std::string_view cells);
  // Ends the frame; gives the bytes to write, valid until the next call.
  std::string_view endWithCursor(int row, int column, bool visible);
  // Only the move to the start of `row`, after the run; with `scroll` the
  // terminal scrolls a line from there.
  std::string_view moveForTheShell(int row, bool scroll);

 private:
  void appendMove(int row, int column);

  std::string bytes_;  // reused: a frame allocates only when it grows
  bool ended_ = true;
};

}  // namespace qvsum
