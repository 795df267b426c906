#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix_terminal.h"

namespace qvsum {
namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h";  // normal colours, cursor shown
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// The state the signal handlers need; one terminal per process.
int ttyFd = -1;
struct termios savedSettings;
volatile sig_atomic_t acquired = 0;  // the run has taken the terminal
// Our settings are in force (echo off, cursor hidden). Not so while the run
// goes on in the background: the shell has the terminal then, and it is
// left alone (a background process that changed the settings or flushed
// the input would be stopped by SIGTTOU).
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t repaintRequested = 0;
// The terminal takes no control sequences: the cursor is left as it is.
volatile sig_atomic_t plainTerminal = 0;

void writeAll(const char* bytes, std::size_t size) {  // async-signal-safe
  while (size > 0) {
    ssize_t written = ::write(ttyFd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// TCSADRAIN waits for the output to go out, and an end request breaks
// waiting calls: it must not leave the settings unchanged.
void applySettings(const struct termios& settings) {  // async-signal-safe
  while (tcsetattr(ttyFd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

bool inForeground() {  // async-signal-safe
  pid_t foreground = tcgetpgrp(ttyFd);
  return foreground < 0 || foreground == getpgrp();
}

void giveBack() {  // async-signal-safe
  if (!holding) return;
  holding = 0;
  if (!plainTerminal) writeAll(kGiveBack, sizeof kGiveBack - 1);
  applySettings(savedSettings);
}

void takeAgain() {  // async-signal-safe
  struct termios quiet = savedSettings;
  // No echo of typed keys, nor of "^C"; and Ctrl+C must not drop screen
  // output already queued (the program discards typed-ahead keys itself).
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  quiet.c_lflag |= NOFLSH;
  applySettings(quiet);
  if (!plainTerminal) writeAll(kHideCursor, sizeof kHideCursor - 1);
  holding = 1;
}

// In the foreground the terminal is taken and the screen painted in full;
// in the background it is left to the shell until a later continue (fg)
// brings the run to the foreground.
void takeIfForeground() {  // async-signal-safe
  if (inForeground()) {
    takeAgain();
    repaintRequested = 1;
  } else {
    holding = 0;
  }
}

extern "C" void onCrash(int signalNumber) {
  giveBack();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction before;
  return sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
}

// A signal ignored when the program started stays ignored (a background job
// started by a shell without job control ignores SIGQUIT, and may ignore
// SIGTSTP): catching it would let it end or stop the process.
void installHandler(int signalNumber, void (*handler)(int), int flags) {
  if (ignoredAtStart(signalNumber)) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

// Ctrl+Z: the terminal is given back before the process stops. Taking it
// again is left to onContinue, which also serves the stops that cannot be
// caught (SIGSTOP, or SIGTTOU) and after which the shell may have turned
// echo on again and drawn over the screen.
extern "C" void onStop(int) {
  int savedErrno = errno;
  giveBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // the process stops here until it is continued
  installHandler(SIGTSTP, onStop, SA_RESTART);
  errno = savedErrno;
}

extern "C" void onContinue(int) {
  int savedErrno = errno;
  if (acquired) takeIfForeground();
  errno = savedErrno;
}

// A changed window shows the screen model again, fitted to its new size.
extern "C" void onResize(int) {
  if (acquired) repaintRequested = 1;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ >= 0 && tcgetattr(fd_, &savedSettings) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  ttyFd = fd_;
  const char* type = std::getenv("TERM");
  plainTerminal = type != nullptr && std::strcmp(type, "dumb") == 0;
}

bool PosixTerminal::takesControlSequences() const { return !plainTerminal; }

PosixTerminal::~PosixTerminal() {
  if (fd_ < 0) return;
  release(false);
  ::close(fd_);
  ttyFd = -1;
}

ScreenSize PosixTerminal::size() {
  struct winsize window = {};
  if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &window) != 0) return {};
  return {window.ws_row, window.ws_col};
}

void PosixTerminal::acquire() {
  if (fd_ < 0 || acquired) return;
  for (int signalNumber : kCrashSignals) {
    installHandler(signalNumber, onCrash, SA_RESETHAND | SA_NODEFER);
  }
  installHandler(SIGTSTP, onStop, SA_RESTART);
  installHandler(SIGCONT, onContinue, SA_RESTART);
  installHandler(SIGWINCH, onResize, 0);  // a waiting call comes back to repaint
  acquired = 1;
  takeIfForeground();
  repaintRequested = 0;  // nothing shown yet
}

void PosixTerminal::write(std::string_view bytes) {
  // In the background the screen is the shell's: nothing is painted until
  // the run comes to the foreground and paints in full.
  if (fd_ >= 0 && (holding || !acquired)) writeAll(bytes.data(), bytes.size());
}

void PosixTerminal::release(bool discardTypeAhead) {
  if (fd_ < 0) return;
  // Keys typed while the run was in the background were meant for the shell.
  if (discardTypeAhead && inForeground()) tcflush(fd_, TCIFLUSH);
  acquired = 0;
  giveBack();
}

bool PosixTerminal::takeRepaintRequest() {
  if (!repaintRequested) return false;
  repaintRequested = 0;
  return true;
}

}  // namespace qvsum
