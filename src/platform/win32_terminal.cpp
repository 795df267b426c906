#include "platform/win32_terminal.h"

#include <string>

#include "platform/win32_text.h"

namespace qvsum {
namespace {

constexpr WORD kLightGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

}  // namespace

Win32Terminal::Win32Terminal() {
  output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output_ != INVALID_HANDLE_VALUE && !GetConsoleScreenBufferInfo(output_, &info)) {
    CloseHandle(output_);
    output_ = INVALID_HANDLE_VALUE;
  }
}

Win32Terminal::~Win32Terminal() {
  if (present()) CloseHandle(output_);
}

ScreenSize Win32Terminal::size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!present() || !GetConsoleScreenBufferInfo(output_, &info)) return {};
  return {info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
}

void Win32Terminal::acquire() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!present() || !GetConsoleScreenBufferInfo(output_, &info)) return;
  top_ = info.srWindow.Top;
  left_ = info.srWindow.Left;
  shownSize_ = size();
  GetConsoleCursorInfo(output_, &savedCursor_);
  acquired_ = true;
  showCursor(false);
}

void Win32Terminal::showCursor(bool visible) {
  CONSOLE_CURSOR_INFO cursor = savedCursor_;
  if (cursor.dwSize == 0) cursor.dwSize = 25;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(output_, &cursor);
}

void Win32Terminal::paintRow(int row, std::string_view cells) {
  if (!present() || cells.empty()) return;
  row_.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    row_[i].Char.UnicodeChar = cp437GlyphCharacter(static_cast<unsigned char>(cells[i]));
    row_[i].Attributes = kLightGreyOnBlack;
  }
  SHORT y = static_cast<SHORT>(top_ + row - 1);
  SMALL_RECT region{left_, y, static_cast<SHORT>(left_ + static_cast<SHORT>(cells.size()) - 1), y};
  WriteConsoleOutputW(output_, row_.data(), COORD{static_cast<SHORT>(cells.size()), 1}, COORD{0, 0}, &region);
}

void Win32Terminal::placeCursor(int row, int column, bool visible) {
  if (!present()) return;
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)});
  showCursor(visible);
}

void Win32Terminal::write(std::string_view bytes) {
  if (!present()) return;
  std::wstring text;
  for (char byte : bytes) text += byte == '\n' ? L'\n' : cp437GlyphCharacter(static_cast<unsigned char>(byte));
  DWORD written = 0;
  WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Win32Terminal::release(bool discardTypeAhead) {
  if (!present() || !acquired_) return;
  acquired_ = false;
  SetConsoleTextAttribute(output_, kLightGreyOnBlack);
  showCursor(true);
  if (discardTypeAhead) {
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input != INVALID_HANDLE_VALUE) {
      FlushConsoleInputBuffer(input);
      CloseHandle(input);
    }
  }
}

// A console tells of a new size only through its input events, which the
// run does not read: the size is compared with the one last shown.
bool Win32Terminal::takeRepaintRequest() {
  ScreenSize now = size();
  if (now.rows == shownSize_.rows && now.columns == shownSize_.columns) return false;
  shownSize_ = now;
  return true;
}

}  // namespace qvsum
