// Replays what the program sent to a terminal, as a terminal would, for the
// few control sequences the screen mirror uses: cursor position (CSI r;c H),
// colours (CSI ... m), cursor visibility (CSI ?25 h / l) and the line feed
// that ends a run below the last row (column 1 of the next row, scrolling at
// the last, as the terminal's output processing makes it). Any other control
// byte or sequence, and a glyph beyond the last column, is an error: no text
// shown may act on the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvsum::testing {

class TerminalScreen {
 public:
  static constexpr std::string_view kNormalColours = "0;37;40";

  TerminalScreen(int rows, int columns);

  // False at the first byte a terminal would take as a control the mirror
  // never sends; error() then says what it was.
  bool replay(std::string_view output);
  const std::string& error() const { return error_; }

  // The glyphs of one row (1-based), as UTF-8.
  std::string row(int number) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  // True when the cell under the cursor and every one after it are blank:
  // what a shell writes there overwrites nothing shown.
  bool blankFromCursor() const;
  // False once a glyph was painted in colours other than light grey on black.
  bool allNormalColours() const { return allNormalColours_; }

 private:
  bool sequence(std::string_view parameters, char final);
  bool fail(std::string why);
  void lineFeed();

  int rows_;
  int columns_;
  std::vector<std::string> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  std::string colours_;  // unknown until the program sets them
  bool allNormalColours_ = true;
  std::string error_;
};

}  // namespace qvsum::testing
