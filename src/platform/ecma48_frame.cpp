/*
 * Builds every frame in one reused buffer. The first row after a finished frame clears the old
 * bytes and sets the colours, later rows append, and ending the frame hands out a view of the
 * buffer. The ended_ flag marks bytes already handed out, which the next frame may drop.
 */
#include "platform/ecma48_frame.h"

#include "base/cp437.h"

namespace qvsum {
namespace {

constexpr std::string_view kNormalColours = "\x1b[0;37;40m";  // light grey on black
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::size_t kMove = 16;       // ESC [ row ; column H, with room to spare
constexpr std::size_t kGlyphBytes = 3;  // the longest UTF-8 form of a glyph

}  // namespace

void Ecma48Frame::reserveFor(int rows, int columns) {
  std::size_t perRow = kMove + kGlyphBytes * static_cast<std::size_t>(columns);
  // For 25 rows of 80 columns this is 10 + 25 * (16 + 240) + 32 + 6 = 6448 bytes.
  bytes_.reserve(kNormalColours.size() + static_cast<std::size_t>(rows) * perRow + 2 * kMove + kShowCursor.size());
}

void Ecma48Frame::giveBackRoom() {
  // clear() would keep the capacity; swapping with a temporary frees it.
  std::string().swap(bytes_);
  ended_ = true;
}

void Ecma48Frame::addRow(int row, std::string_view cells) {
  if (ended_) {
    bytes_.clear();
    bytes_ += kNormalColours;
    ended_ = false;
  }
  appendMove(row, 1);
  for (char cell : cells) bytes_ += cp437Glyph(static_cast<unsigned char>(cell));
}

std::string_view Ecma48Frame::endWithCursor(int row, int column, bool visible) {
  // With no row added since the last frame, only the cursor's sequences are sent.
  if (ended_) bytes_.clear();
  appendMove(row, column);
  bytes_ += visible ? kShowCursor : kHideCursor;
  ended_ = true;
  return bytes_;
}

std::string_view Ecma48Frame::moveForTheShell(int row, bool scroll) {
  bytes_.clear();
  appendMove(row, 1);
  if (scroll) bytes_ += '\n';
  ended_ = true;
  return bytes_;
}

void Ecma48Frame::appendMove(int row, int column) {
  bytes_ += "\x1b[";
  bytes_ += std::to_string(row);
  bytes_ += ';';
  bytes_ += std::to_string(column);
  bytes_ += 'H';
}

}  // namespace qvsum
