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
  // (TERM=dumb, an editor's shell buffer): it gets plain lines.
  virtual bool takesControlSequences() const { return true; }
  // True for a console painted as cells (a Windows console), which takes
  // rows of cells and the cursor's place instead of control sequences.
  virtual bool paintsCells() const { return false; }
  // One row (1-based) of the screen, a byte per cell in code page 437,
  // light grey on black.
  virtual void paintRow(int /*row*/, std::string_view /*cells*/) {}
  virtual void placeCursor(int /*row*/, int /*column*/, bool /*visible*/) {}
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
  // Output errors are ignored: a terminal that went away does not stop a
  // run. Nothing is written while the run is in the background.
  virtual void write(std::string_view bytes) = 0;
  // Colours reset, cursor shown, settings restored; with `discardTypeAhead`
  // the keys typed and not yet read are thrown away.
  virtual void release(bool discardTypeAhead) = 0;
  // True once after the run took the terminal again, or the window changed
  // its size: the screen must be painted again in full.
  virtual bool takeRepaintRequest() = 0;
};

}  // namespace qvsum
