#include <signal.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/port.h"
#include "platform/win32_text.h"

namespace qvsum {
namespace {

// Terminal on the Windows console, painted as cells (WriteConsoleOutputW)
// in the window as it was when the run took the console: never with
// control sequences, which a console may show as text. The run's cells are
// light grey on black; the console's own colours (what text after the run
// is written in) and its cursor are given back at every end of the run, a
// crash included. Headless when the process has no console.
class Win32Terminal final : public Terminal {
 public:
  Win32Terminal();  // opens CONOUT$, or stays headless
  ~Win32Terminal() override;
  Win32Terminal(const Win32Terminal&) = delete;
  Win32Terminal& operator=(const Win32Terminal&) = delete;

  bool present() const override { return output_ != INVALID_HANDLE_VALUE; }
  void paintRow(int row, std::string_view cells) override;
  void placeCursor(int row, int column, bool visible) override;
  void moveForTheShell(int row, bool scroll) override;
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

constexpr WORD kLightGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// The console as the user had it, for a crash to give back: one terminal
// per process, set while the run holds the console.
struct HeldConsole {
  HANDLE output = INVALID_HANDLE_VALUE;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
};
HeldConsole held;
bool holding = false;  // under the console's lock
LPTOP_LEVEL_EXCEPTION_FILTER earlierFilter = nullptr;

// Painting and giving the console back take turns: once it is given back
// nothing paints on it again, whichever thread crashed while another went
// on. A section, so that a crash in the middle of painting can still give
// the console back on its own thread.
CRITICAL_SECTION& consoleLock() {
  struct Section {
    Section() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
  };
  static Section lock;
  return lock.section;
}

class ConsoleTurn {
 public:
  ConsoleTurn() { EnterCriticalSection(&consoleLock()); }
  ~ConsoleTurn() { LeaveCriticalSection(&consoleLock()); }
  ConsoleTurn(const ConsoleTurn&) = delete;
  ConsoleTurn& operator=(const ConsoleTurn&) = delete;
};

void giveBackHeld() {  // with the console's lock
  if (!holding) return;
  holding = false;
  SetConsoleTextAttribute(held.output, held.attributes);
  SetConsoleCursorInfo(held.output, &held.cursor);
}

// Another thread that crashed in the middle of painting keeps the lock:
// after a bounded wait the console is given back all the same.
void giveBackAfterCrash() {
  constexpr int kTries = 100;
  bool locked = false;
  for (int i = 0; i < kTries && !(locked = TryEnterCriticalSection(&consoleLock()) != 0); ++i) Sleep(10);
  giveBackHeld();
  if (locked) LeaveCriticalSection(&consoleLock());
}

// A crash (an access violation, say) ends the process as it would have
// ended; the console is given back first.
LONG WINAPI giveBackOnCrash(EXCEPTION_POINTERS* exception) {
  giveBackAfterCrash();
  return earlierFilter != nullptr ? earlierFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() (std::terminate) raises SIGABRT and ends the process without an
// exception: the console is given back there too.
void giveBackOnAbort(int) { giveBackAfterCrash(); }

void holdConsole(HANDLE output, WORD attributes, const CONSOLE_CURSOR_INFO& cursor) {
  {
    ConsoleTurn turn;
    held = {output, attributes, cursor};
    holding = true;
  }
  earlierFilter = SetUnhandledExceptionFilter(giveBackOnCrash);
  signal(SIGABRT, giveBackOnAbort);
}

void releaseConsole() {
  {
    ConsoleTurn turn;
    giveBackHeld();
  }
  SetUnhandledExceptionFilter(earlierFilter);
  signal(SIGABRT, SIG_DFL);
}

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
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleCursorInfo(output_, &cursor)) cursor = {25, TRUE};
  savedCursor_ = cursor;
  holdConsole(output_, info.wAttributes, cursor);
  acquired_ = true;
  ConsoleTurn turn;
  showCursor(false);
}

// In the shape the user had it.
void Win32Terminal::showCursor(bool visible) {
  CONSOLE_CURSOR_INFO cursor = savedCursor_;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(output_, &cursor);
}

void Win32Terminal::paintRow(int row, std::string_view cells) {
  ConsoleTurn turn;
  if (!present() || !holding || cells.empty()) return;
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
  ConsoleTurn turn;
  if (!present() || !holding) return;
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)});
  showCursor(visible);
}

void Win32Terminal::moveForTheShell(int row, bool scroll) {
  placeCursor(row, 1, true);
  if (scroll) write("\n");  // the console scrolls a line
}

void Win32Terminal::write(std::string_view bytes) {
  ConsoleTurn turn;
  if (!present() || !holding) return;
  std::wstring text;
  for (char byte : bytes) text += byte == '\n' ? L'\n' : cp437GlyphCharacter(static_cast<unsigned char>(byte));
  DWORD written = 0;
  WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Win32Terminal::release(bool discardTypeAhead) {
  if (!present() || !acquired_) return;
  acquired_ = false;
  releaseConsole();  // the colours and the cursor as they were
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

std::unique_ptr<Terminal> makeSystemTerminal() { return std::make_unique<Win32Terminal>(); }

}  // namespace qvsum
