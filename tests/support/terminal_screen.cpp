/*
 * Interprets terminal output byte by byte into a grid of glyphs, a cursor and a colour state,
 * which the accessors then expose. State carries over between calls of replay, so output may come
 * in pieces, but a piece must not end inside a control sequence or a glyph. At the first error
 * replay stops, with the effects of the bytes before it kept.
 */
#include "support/terminal_screen.h"

#include <cctype>
#include <charconv>

namespace qvsum::testing {
namespace {

// Gives the glyph's length from its lead byte: 0xE2 masked with 0xF0 is 0xE0, so 3. Continuation
// bytes (0x80 to 0xBF) and those from 0xF8 up cannot start a glyph and give 0.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), " ") {}

bool TerminalScreen::fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool TerminalScreen::replay(std::string_view output) {
  std::size_t at = 0;
  while (at < output.size()) {
    unsigned char byte = static_cast<unsigned char>(output[at]);
    if (byte == 0x1B) {
      if (at + 1 >= output.size() || output[at + 1] != '[') {
        return fail("ESC not starting a CSI at " + std::to_string(at));
      }
      std::size_t end = at + 2;
      while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) ||
                                     output[end] == ';' || output[end] == '?')) {
        ++end;
      }
      if (end >= output.size()) return fail("unfinished CSI");
      if (!sequence(output.substr(at + 2, end - at - 2), output[end])) return false;
      at = end + 1;
      continue;
    }
    if (byte == '\n') {
      lineFeed();
      ++at;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) return fail("control byte " + std::to_string(byte));
    std::size_t length = utf8Length(byte);
    if (length == 0 || at + length > output.size()) return fail("bad UTF-8 at " + std::to_string(at));
    // U+0080 to U+009F are encoded as 0xC2 followed by 0x80 to 0x9F; a terminal may obey them as
    // controls.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(output[at + 1]) < 0xA0) {
      return fail("C1 control at " + std::to_string(at));
    }
    // After a glyph in column 80 of 80 the cursor stands at 81. That is allowed until another
    // glyph comes; a line feed or a cursor move brings it back.
    if (cursorColumn_ > columns_) return fail("glyph beyond the last column");
    // The parameters are compared as text, and colours_ starts empty, so a glyph painted before
    // any colour is set clears the flag too.
    if (colours_ != kNormalColours) allNormalColours_ = false;
    cells_[static_cast<std::size_t>((cursorRow_ - 1) * columns_ + cursorColumn_ - 1)] =
        std::string(output.substr(at, length));
    ++cursorColumn_;
    at += length;
  }
  return true;
}

bool TerminalScreen::sequence(std::string_view parameters, char final) {
  switch (final) {
    case 'H': {
      std::size_t semicolon = parameters.find(';');
      if (semicolon == std::string_view::npos) return fail("CSI H without a column");
      // from_chars leaves the 0 in place when it finds no number, and the range check below then
      // rejects it.
      int row = 0;
      int column = 0;
      std::from_chars(parameters.data(), parameters.data() + semicolon, row);
      std::from_chars(parameters.data() + semicolon + 1, parameters.data() + parameters.size(), column);
      if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        return fail("cursor moved off the screen: " + std::string(parameters));
      }
      cursorRow_ = row;
      cursorColumn_ = column;
      return true;
    }
    case 'm':
      colours_ = parameters;
      return true;
    case 'h':
    case 'l':
      if (parameters != "?25") return fail("mode " + std::string(parameters) + final);
      cursorVisible_ = final == 'h';
      return true;
    default:
      return fail(std::string("unexpected CSI ") + std::string(parameters) + final);
  }
}

void TerminalScreen::lineFeed() {
  cursorColumn_ = 1;
  if (cursorRow_ < rows_) {
    ++cursorRow_;
    return;
  }
  // Scrolls: the top row goes, a blank one is added at the bottom, and the cursor stays in the
  // last row.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<std::size_t>(rows_ * columns_), " ");
}

bool TerminalScreen::blankFromCursor() const {
  // With the cursor just past the last column this is the first cell of the next row, or the end
  // of the grid in the last row, where the result is true.
  std::size_t from = static_cast<std::size_t>((cursorRow_ - 1) * columns_ + cursorColumn_ - 1);
  for (std::size_t cell = from; cell < cells_.size(); ++cell) {
    if (cells_[cell] != " ") return false;
  }
  return true;
}

std::string TerminalScreen::row(int number) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    text += cells_[static_cast<std::size_t>((number - 1) * columns_ + column - 1)];
  }
  return text;
}

}  // namespace qvsum::testing
