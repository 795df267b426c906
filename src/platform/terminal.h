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
  // by itself on a crash signal or around a stop (Ctrl+Z). While the run is
  // in the background the terminal is the shell's and is left alone; the
  // run takes it again when it is continued in the foreground.
  virtual void acquire() = 0;
  // Output errors are ignored: a terminal that went away does not stop a
  // run. Nothing is written while the run is in the background.
  virtual void write(std::string_view bytes) = 0;
  // Colours reset, cursor shown, settings restored; with `discardTypeAhead`
  // the keys typed and not yet read are thrown away.
  virtual void release(bool discardTypeAhead) = 0;
  // True once after the process was stopped and continued, or the window
  // changed its size: the screen must be painted again in full.
  virtual bool takeRepaintRequest() = 0;
};

}  // namespace qvsum
