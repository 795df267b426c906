#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ecma48_frame.h"
#include "platform/end_requests.h"
#include "platform/port.h"

namespace qvsum {
namespace {

// Terminal on the controlling terminal (/dev/tty), painted with ECMA-48
// control sequences: a paint's rows and cursor go in one write.
class PosixTerminal final : public Terminal {
 public:
  PosixTerminal();  // opens /dev/tty, or stays headless
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool present() const override { return fd_ >= 0; }
  bool takesControlSequences() const override;
  void reserveFor(int rows, int columns) override { frame_.reserveFor(rows, columns); }
  void giveBackRoom() override { frame_.giveBackRoom(); }
  void paintRow(int row, std::string_view cells) override { frame_.addRow(row, cells); }
  void placeCursor(int row, int column, bool visible) override {
    write(frame_.endWithCursor(row, column, visible));
  }
  void moveForTheShell(int row, bool scroll) override { write(frame_.moveForTheShell(row, scroll)); }
  ScreenSize size() override;
  void acquire() override;
  void followForeground() override;
  void write(std::string_view bytes) override;
  void release(bool discardTypeAhead) override;
  bool takeRepaintRequest() override;

 private:
  int fd_ = -1;
  Ecma48Frame frame_;
};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h";  // normal colours, cursor shown
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// The state the signal handlers share with the run; one terminal per process.
int ttyFd = -1;
pid_t ownGroup = 0;  // the process's group: it cannot change after the start
struct termios savedSettings;
struct termios quietSettings;
volatile sig_atomic_t acquired = 0;  // the run has taken the terminal
// Our settings are in force (echo off, cursor hidden) and the screen is
// ours to paint. Not so while the run is out of the terminal's foreground:
// the shell has the terminal then, and it is left alone.
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t continuations = 0;  // how often the process was continued
volatile sig_atomic_t repaintRequested = 0;
// The terminal takes no control sequences: the cursor is left as it is.
volatile sig_atomic_t plainTerminal = 0;
sig_atomic_t continuationsSeen = 0;  // by the run's own flow, when it took the terminal last

// Whether the run's process group is the terminal's foreground one.
bool inForeground() {  // async-signal-safe
  pid_t foreground = tcgetpgrp(ttyFd);
  return foreground < 0 || foreground == ownGroup;
}

// Settings change only while the run is in the foreground: in the
// background they are the shell's. SIGTTOU is caught, so a change asked
// just as the shell takes the terminal fails with EINTR instead of
// stopping the process in the middle of it.
bool applySettings(const struct termios& settings) {  // async-signal-safe
  for (;;) {
    if (!inForeground()) return false;
    if (tcsetattr(ttyFd, TCSANOW, &settings) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// The terminal is written without blocking, so that a terminal that stops
// reading (XOFF, a stalled emulator) keeps nobody in a write: the wait is in
// poll, which a signal interrupts, and which wakes now and then to see
// whether the run is to end.
constexpr int kWritableWaitMillis = 100;

void waitUntilWritable() {  // async-signal-safe
  struct pollfd terminal = {ttyFd, POLLOUT, 0};
  poll(&terminal, 1, kWritableWaitMillis);
}

void writeAll(const char* bytes, std::size_t size) {  // async-signal-safe
  while (size > 0) {
    ssize_t written = ::write(ttyFd, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      // A run asked to end does not wait for a terminal that takes nothing:
      // what it would show is given up.
      if (endRequestRecorded()) return;
      waitUntilWritable();
    } else if (!(written < 0 && errno == EINTR && inForeground())) {
      return;  // gone, or refused in the background (TOSTOP)
    }
  }
}

// Keeps Ctrl+Z waiting while the run's own flow changes who holds the
// terminal or writes to it, so that the stop handler never finds it half
// done, nor is followed by a write to the terminal the shell now has.
class StopsHeld {
 public:
  StopsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &stop, &before_);
  }
  ~StopsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t before_;
};

// The cursor comes back even where the settings are the shell's already: it
// was this run that hid it.
void giveBack() {  // async-signal-safe
  if (!holding) return;
  holding = 0;
  applySettings(savedSettings);
  if (!plainTerminal) writeAll(kGiveBack, sizeof kGiveBack - 1);
}

// By the run's own flow, with stops held.
void takeAgain() {
  if (!applySettings(quietSettings)) {
    holding = 0;
    return;
  }
  holding = 1;
  repaintRequested = 1;
  if (!plainTerminal) writeAll(kHideCursor, sizeof kHideCursor - 1);
}

extern "C" void onCrash(int signalNumber) {
  giveBack();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// A change of settings or a write asked from the background fails (EINTR)
// instead of stopping the process: the run does not paint there anyway.
extern "C" void onRefusedInBackground(int) {}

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

extern "C" void onStop(int);

void stopHere() {  // async-signal-safe
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // the process stops here until it is continued
  installHandler(SIGTSTP, onStop, 0);
}

// Ctrl+Z: the terminal is given back before the process stops. Taking it
// again is left to the run's own flow, which follows the foreground. A
// process continued while it gave the terminal back (it was stopped in
// the middle by SIGSTOP, or `fg` came first) is meant to go on: it must
// not stop once more.
extern "C" void onStop(int) {
  int savedErrno = errno;
  sig_atomic_t continuedBefore = continuations;
  giveBack();
  if (continuations == continuedBefore) stopHere();
  errno = savedErrno;
}

extern "C" void onContinue(int) { continuations = continuations + 1; }

// A changed window shows the screen model again, fitted to its new size.
extern "C" void onResize(int) {
  if (acquired) repaintRequested = 1;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ >= 0 && tcgetattr(fd_, &savedSettings) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  ttyFd = fd_;
  ownGroup = getpgrp();
  const char* type = std::getenv("TERM");
  plainTerminal = type != nullptr && std::strcmp(type, "dumb") == 0;
  // No echo of typed keys, nor of "^C"; and Ctrl+C must not drop screen
  // output already queued (the program discards typed-ahead keys itself).
  quietSettings = savedSettings;
  quietSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  quietSettings.c_lflag |= NOFLSH;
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

// No handler restarts the call it interrupts: a call the run is blocked in
// comes back (EINTR) when the process is continued or the window changes,
// so that the run can paint.
void PosixTerminal::acquire() {
  if (fd_ < 0 || acquired) return;
  for (int signalNumber : kCrashSignals) {
    installHandler(signalNumber, onCrash, SA_RESETHAND | SA_NODEFER);
  }
  installHandler(SIGTTOU, onRefusedInBackground, 0);
  installHandler(SIGTSTP, onStop, 0);
  installHandler(SIGCONT, onContinue, 0);
  installHandler(SIGWINCH, onResize, 0);  // a waiting call comes back to repaint
  StopsHeld held;
  acquired = 1;
  continuationsSeen = continuations;
  takeAgain();
  repaintRequested = 0;  // nothing shown yet
}

void PosixTerminal::followForeground() {
  if (fd_ < 0 || !acquired) return;
  if (!inForeground()) {
    holding = 0;  // the shell has the terminal and its own settings
    return;
  }
  if (holding && continuations == continuationsSeen) return;
  // Back after `fg`, or continued after a stop that may have let the shell
  // change the settings and draw over the screen.
  StopsHeld held;
  continuationsSeen = continuations;
  takeAgain();
}

void PosixTerminal::write(std::string_view bytes) {
  if (fd_ < 0) return;
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = 0;
    int failure = 0;
    {
      // In the background the screen is the shell's: nothing is painted
      // until the run is in the foreground again and paints in full.
      StopsHeld held;
      if (acquired && !holding) return;
      written = ::write(fd_, next, left);
      failure = written < 0 ? errno : 0;
      if (failure == EINTR && !inForeground()) holding = 0;
    }
    if (written > 0) {
      next += written;
      left -= static_cast<std::size_t>(written);
    } else if (failure == EAGAIN) {
      if (endRequestRecorded()) return;  // as in writeAll
      waitUntilWritable();  // Ctrl+Z is taken here, between two writes
    } else if (failure != EINTR) {
      return;
    }
  }
}

void PosixTerminal::release(bool discardTypeAhead) {
  if (fd_ < 0) return;
  StopsHeld held;
  // Keys typed while the run was in the background were meant for the shell.
  if (discardTypeAhead && inForeground()) tcflush(fd_, TCIFLUSH);
  acquired = 0;
  giveBack();
  frame_.giveBackRoom();
}

bool PosixTerminal::takeRepaintRequest() {
  if (!repaintRequested) return false;
  repaintRequested = 0;
  return true;
}

std::unique_ptr<Terminal> makeSystemTerminal() { return std::make_unique<PosixTerminal>(); }

}  // namespace qvsum
