// Terminal on the Windows console, painted as cells (WriteConsoleOutputW)
// in the window as it was when the run took the console: never with
// control sequences, which a console may show as text. The run's cells are
// light grey on black; the console's own colours (what text after the run
// is written in) and its cursor are given back at every end of the run, a
// crash included. Headless when the process has no console.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/terminal.h"

namespace qvsum {

class Win32Terminal final : public Terminal {
 public:
  Win32Terminal();  // opens CONOUT$, or stays headless
  ~Win32Terminal() override;
  Win32Terminal(const Win32Terminal&) = delete;
  Win32Terminal& operator=(const Win32Terminal&) = delete;

  bool present() const override { return output_ != INVALID_HANDLE_VALUE; }
  bool paintsCells() const override { return true; }
  void paintRow(int row, std::string_view cells) override;
  void placeCursor(int row, int column, bool visible) override;
  ScreenSize size() override;
  void acquire() override;
  // Text as the console's own: a line end moves on a line.
  void write(std::string_view bytes) override;
  void release(bool discardTypeAhead) override;
  bool takeRepaintRequest() override;

 private:
  void showCursor(bool visible);

  HANDLE output_ = INVALID_HANDLE_VALUE;
  SHORT top_ = 0;   // the window's first row and column in the buffer
  SHORT left_ = 0;
  ScreenSize shownSize_;
  CONSOLE_CURSOR_INFO savedCursor_{25, TRUE};
  bool acquired_ = false;
  std::vector<CHAR_INFO> row_;
};

}  // namespace qvsum
