// The controlling terminal the screen is mirrored to. Absent (headless) when
// the process has none: the screen model then works alone.
#pragma once

#include <string_view>

namespace qvsum {

struct ScreenSize {
  int rows = 0;     // 0 when the terminal does not say
  int columns = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual bool present() const = 0;
  // False for a terminal that declares it takes no control sequences
  // (TERM=dumb, an editor's shell buffer): it gets plain lines through
  // write(), and none of the painting calls below.
  virtual bool takesControlSequences() const { return true; }
  // Makes room for painting a screen this size, so that no paint of it
  // allocates, not even the fatal report's when memory has run out. May
  // throw std::bad_alloc. The room is held until release() or
  // giveBackRoom().
  virtual void reserveFor(int /*rows*/, int /*columns*/) {}
  // For a screen that was never shown: the room reserveFor made is given
  // back.
  virtual void giveBackRoom() {}
  // One row (1-based) of the screen, a byte per cell in code page 437,
  // light grey on black. On POSIX the rows are held until the cursor is
  // placed, and the terminal gets them and the cursor in one write.
  virtual void paintRow(int row, std::string_view cells) = 0;
  // Ends a paint: the cursor's place and whether it shows.
  virtual void placeCursor(int row, int column, bool visible) = 0;
  // After the run's last paint: the cursor to the start of `row`, visible;
  // with `scroll`, the screen then scrolls a line, so that what the shell
  // writes next overwrites nothing the run showed.
  virtual void moveForTheShell(int row, bool scroll) = 0;
  // The window's size now: it may change while the run goes on.
  virtual ScreenSize size() = 0;
  // Takes the terminal for the run: echo off, cursor hidden, and given back
  // by itself on a crash signal or before a stop (Ctrl+Z). While the run is
  // in the background the terminal is the shell's and is left alone.
  virtual void acquire() = 0;
  // Before every paint: the run takes the terminal again once it is back in
  // the terminal's foreground (after `fg`, whether or not a signal said so),
  // and then asks for a repaint in full; out of the foreground it leaves
  // the terminal to the shell. Nothing to do where there are no jobs.
  virtual void followForeground() {}
  // Text as it is, for a terminal that takes no control sequences. Output
  // errors are ignored, here and in the paints: a terminal that went away
  // does not stop a run. Nothing is written while the run is in the
  // background.
  virtual void write(std::string_view bytes) = 0;
  // Colours reset, cursor shown, settings restored, the room for paints
  // given back; with `discardTypeAhead` the keys typed and not yet read are
  // thrown away.
  virtual void release(bool discardTypeAhead) = 0;
  // True once after the run took the terminal again, or the window changed
  // its size: the screen must be painted again in full.
  virtual bool takeRepaintRequest() = 0;
};

}  // namespace qvsum
