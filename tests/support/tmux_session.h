// A real terminal for tests: a detached tmux session of a chosen size on a
// server of its own (its own socket, so tests run side by side and never
// touch a user's tmux), with an interactive shell (job control on) in a
// given folder. The test types into it, reads the screen and the cursor,
// and waits for what it expects with a bounded timeout. The shell records
// the status of every command line before its prompt, also when a signal
// ended it (where a list after the command would not run). The server is
// killed when the session is destroyed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace qvsum::testing {

// Whether tmux can be run at all; tests that need it skip without it.
bool tmuxAvailable();
bool zshAvailable();

// The interactive shell in the terminal: shells differ in what they send a
// job they bring back (fg) and in what they do to the terminal's settings.
enum class ShellKind { Bash, Zsh };

struct TerminalCursor {
  int row = 0;     // from 1
  int column = 0;  // from 1
  bool visible = false;
};

class TmuxSession {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout kDefaultTimeout{20'000};

  // Starts the shell (no start-up files, prompt "$ ") in `folder` on a
  // screen of `columns` x `rows`, and waits for its first prompt.
  TmuxSession(int columns, int rows, const std::string& folder, ShellKind kind = ShellKind::Bash);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The bytes as typed, no key names.
  void type(std::string_view text);
  // tmux key names: "C-c", "C-z", "Enter".
  void press(std::string_view key);
  // Types a command line and Enter.
  void enter(std::string_view commandLine);
  // As enter, and forgets the status of the command line before.
  void startCommand(std::string_view commandLine);
  // The status the shell saw for the command line started last (128 plus
  // the signal's number when a signal ended it), once its prompt is back;
  // -1 on timeout.
  int waitForStatus(Timeout timeout = kDefaultTimeout);

  // Gives the window a new size, as a user dragging its edge or splitting
  // it would: the programs in it get SIGWINCH.
  void resize(int columns, int rows);
  // From now on every byte the programs write to the terminal is appended
  // to `file`, as sent, control sequences included.
  void recordOutput(const std::string& file);

  // The visible rows, trailing blanks cut, always `rows` of them.
  std::vector<std::string> screen();
  // The visible rows with their colours and attributes as escape sequences.
  std::string styledScreen();
  // Row `row` (from 1) of the screen.
  std::string row(int row);
  TerminalCursor cursor();
  // The pid of the process in the foreground of the shell's terminal (the
  // shell itself when nothing runs). Asks the system only, not tmux: it
  // answers while the server is held.
  int foregroundPid();
  int shellPid() const { return shellPid_; }
  // The tmux server, which reads what the programs write; and the terminal
  // device they write to.
  int serverPid();
  std::string paneTerminal();

  // Polls `condition` until it holds or `timeout` passes; false on timeout.
  bool waitUntil(const std::function<bool()>& condition, Timeout timeout = kDefaultTimeout);
  bool waitForText(std::string_view text, Timeout timeout = kDefaultTimeout);
  // The whole screen, for failure messages.
  std::string dump();

 private:
  std::string tmux(const std::vector<std::string>& arguments);

  TempDir scratch_;  // the status file, out of the folder under test
  std::string socket_;
  std::string statusFile_;
  int rows_;
  int shellPid_ = 0;
};

}  // namespace qvsum::testing
