// The text screen: an in-memory model of rows x columns of byte cells with
// every rule of the program's console (wrapping, the held-back scroll, the
// end-request check), mirrored lazily to the terminal by TerminalMirror.
//
// Rows and columns count from 1. All text is light grey on black.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/end_requests.h"
#include "platform/terminal.h"
#include "base/locations.h"
#include "textio/terminal_mirror.h"

namespace qvsum {

class Console {
 public:
  static constexpr int kDefaultRows = 25;
  static constexpr int kDefaultColumns = 80;

  // A size of 0 in either direction takes the default.
  Console(ScreenSize size, EndRequests& endRequests, Clock& clock, Terminal& terminal);

  void clear();
  // Off the screen ends the run with error 5.
  void moveTo(int row, int column, Location location);
  // Acts on a pending end request first (throws EndRequested); then a text
  // that fits a row but not the rest of this one starts on the next row.
  void print(std::string_view text);
  // As print, without the end-request check: for output that was due
  // before a request came.
  void printUnchecked(std::string_view text);
  void newLine();
  // The fatal error report: cursor shown, a line end, then the report
  // without the end-request check and without the next-row rule.
  void showFatalReport(int errorNumber, Location location);
  void showCursor() { cursorVisible_ = true; }
  // At the end of every run: the cursor shown, the screen painted, and the
  // terminal's cursor put where the shell's output overwrites nothing shown.
  void finish();

  // Paints what changed on the terminal: at once, or only when the last
  // paint is about a frame old (or the terminal must be painted in full).
  void refresh();
  void refreshIfDue();
  bool paintDue();

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool scrollHeldBack() const { return scrollHeldBack_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool endRequestPending() const { return endRequests_.pending(); }
  // The bytes of one row, trailing blanks included.
  std::string_view rowText(int row) const;
  // How often the screen has scrolled: lets a caller see whether an output
  // moved the rows.
  std::uint64_t scrollCount() const { return scrollCount_; }

  // For TerminalMirror.
  bool rowDirty(int row) const { return dirty_[static_cast<std::size_t>(row - 1)] != 0; }

 private:
  void put(std::string_view text);
  void nextRow();
  void scrollUp();
  void markDirty(int row) { dirty_[static_cast<std::size_t>(row - 1)] = 1; }
  void markAllDirty();

  int rows_;
  int columns_;
  std::vector<char> cells_;
  std::vector<char> dirty_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool scrollHeldBack_ = false;
  bool cursorVisible_ = false;
  std::uint64_t scrollCount_ = 0;
  EndRequests& endRequests_;
  Clock& clock_;
  TerminalMirror mirror_;
  std::int64_t lastPaint_ = 0;
};

}  // namespace qvsum
