/*
 * Drives a private tmux server by running the tmux client once for each request and reading its
 * output. The shell's prompt hook writes the last status to a file in a scratch folder;
 * startCommand removes that file and waitForStatus polls until it is back, so the two belong
 * together. Screen and cursor are asked for afresh on each call, so two calls may show different
 * moments.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qvsum::testing {
namespace {

// With the default timeout of 20 seconds this allows about 400 checks at most.
constexpr std::chrono::milliseconds kPollInterval{50};

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs `arguments` (found on PATH) and collects its standard output; the
// standard input is empty and the standard error discarded.
CommandResult runCommand(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // Close-on-exec keeps both ends out of programs started meanwhile by other threads, which could
  // otherwise hold the pipe open. The copy that dup2 puts on descriptor 1 does not have the flag
  // and survives execvp.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, 0);
    dup2(pipeEnds[1], 1);
    dup2(none, 2);
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when execvp fails. _exit skips the exit handlers and stream buffers copied from the
    // parent, and 127 is what a shell reports for a command not found.
    _exit(127);
  }
  // While the parent held this end, read would never see the end of the output.
  close(pipeEnds[1]);
  CommandResult result;
  char buffer[4096];
  // Reads to the end before waiting for the child: one with more output than the pipe holds would
  // block in write and never exit.
  for (;;) {
    ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1, which callers treat like any other failure.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The pid separates test processes and the counter the sessions within one: process 4711 gets
// qvsum-test-4711-0, then qvsum-test-4711-1.
std::string uniqueSocketName() {
  static std::atomic<int> counter{0};
  return "qvsum-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::string withoutTrailingBlanks(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

bool tmuxAvailable() { return runCommand({"tmux", "-V"}).status == 0; }

bool zshAvailable() { return runCommand({"zsh", "-fc", "true"}).status == 0; }

TmuxSession::TmuxSession(int columns, int rows, const std::string& folder, ShellKind kind)
    : socket_(uniqueSocketName()), statusFile_(scratch_.file("status")), rows_(rows) {
  // No configuration file of the user's or the system's; a plain shell with
  // a short prompt and job control.
  std::string shell = "exec env PS1='$ ' HISTFILE=/dev/null PROMPT_COMMAND='echo $? > " +
                      statusFile_ + "' bash --norc --noprofile -i";
  if (kind == ShellKind::Zsh) {
    // zsh reads .zshenv before the other start-up files, so unsetting the option here skips the
    // system-wide ones that would follow.
    writeFile(scratch_.file(".zshenv"), "unsetopt GLOBAL_RCS\n");
    // precmd does for zsh what PROMPT_COMMAND does for bash. PROMPT_SP would write a marker and
    // padding after output without a line end and so alter the screen.
    writeFile(scratch_.file(".zshrc"), "PS1='$ '\nHISTFILE=/dev/null\nunsetopt PROMPT_SP\nprecmd() { echo $? > " +
                                           statusFile_ + " }\n");
    shell = "exec env ZDOTDIR=" + scratch_.path() + " zsh -i";
  }
  // A loaded machine now and then refuses a new server for a moment: a few
  // tries, a little apart.
  CommandResult started;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    started = runCommand({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                          std::to_string(columns), "-y", std::to_string(rows), "-c", folder, shell});
    if (started.status == 0) break;
  }
  if (started.status != 0) throw std::runtime_error("tmux did not start a session");
  // Keep the window at the asked size whatever clients come and go.
  tmux({"set-option", "-g", "window-size", "manual"});
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  // The first prompt writes a status as well, so its arrival shows that the shell is ready for
  // typing.
  if (waitForStatus() < 0) throw std::runtime_error("the shell in tmux shows no prompt");
  // The shell was started through exec, so the pane's pid is that of the interactive shell itself,
  // as foregroundPid needs.
  std::istringstream(tmux({"display-message", "-p", "#{pane_pid}"})) >> shellPid_;
}

// The server ends first; the scratch folder goes afterwards, when the members are destroyed.
TmuxSession::~TmuxSession() { runCommand({"tmux", "-L", socket_, "kill-server"}); }

// The exit status is dropped: a request that fails looks like one with no output, and callers fall
// back on their initial values.
std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"tmux", "-L", socket_};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runCommand(all).output;
}

void TmuxSession::type(std::string_view text) { tmux({"send-keys", "-l", std::string(text)}); }

void TmuxSession::press(std::string_view key) { tmux({"send-keys", std::string(key)}); }

void TmuxSession::enter(std::string_view commandLine) {
  type(commandLine);
  press("Enter");
}

void TmuxSession::startCommand(std::string_view commandLine) {
  // Must come before the typing; otherwise waitForStatus could return the status of the command
  // before.
  unlink(statusFile_.c_str());
  enter(commandLine);
}

int TmuxSession::waitForStatus(Timeout timeout) {
  int status = -1;
  waitUntil(
      [&] {
        // Written by the shell at its prompt: whole once it ends in a line end.
        std::string text = fileExists(statusFile_) ? readFile(statusFile_) : "";
        // The redirection creates the file before echo fills it, so it can be seen empty. Once
        // whole, "130\n" gives 130, as after Ctrl+C (128 + 2).
        if (text.empty() || text.back() != '\n') return false;
        status = std::stoi(text);
        return true;
      },
      timeout);
  return status;
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  // screen() returns this many rows, so it has to follow the window.
  rows_ = rows;
}

// With -o, a second call closes the running pipe instead of opening another. The file name stands
// in single quotes for the shell and must not contain one.
void TmuxSession::recordOutput(const std::string& file) { tmux({"pipe-pane", "-o", "cat >> '" + file + "'"}); }

std::vector<std::string> TmuxSession::screen() {
  std::istringstream captured(tmux({"capture-pane", "-p"}));
  std::vector<std::string> rows;
  std::string line;
  while (static_cast<int>(rows.size()) < rows_ && std::getline(captured, line)) {
    rows.push_back(withoutTrailingBlanks(line));
  }
  // Fills up with empty rows when the capture is short or failed, so row() can index any row from
  // 1 to rows_.
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

std::string TmuxSession::styledScreen() { return tmux({"capture-pane", "-p", "-e"}); }

std::string TmuxSession::row(int row) { return screen()[static_cast<std::size_t>(row - 1)]; }

TerminalCursor TmuxSession::cursor() {
  std::istringstream shown(tmux({"display-message", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
  int x = -1, y = -1, flag = 0;
  shown >> x >> y >> flag;
  // tmux counts from 0 and gives x first: "0 3 1" becomes row 4, column 1, visible. Without an
  // answer row and column are 0.
  return {y + 1, x + 1, flag != 0};
}

int TmuxSession::serverPid() {
  int server = 0;
  std::istringstream(tmux({"display-message", "-p", "#{pid}"})) >> server;
  return server;
}

std::string TmuxSession::paneTerminal() { return withoutTrailingBlanks(tmux({"display-message", "-p", "#{pane_tty}"})); }

int TmuxSession::foregroundPid() {
  // The eighth field of the shell's stat is its terminal's foreground
  // process group; a job of one command has its pid as the group's id.
  std::ifstream stat("/proc/" + std::to_string(shellPid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold blanks or a ')', so fields are
  // counted from the last one. In "4711 (bash) S 4700 4711 4711 34816 4800" the result is 4800.
  std::size_t afterName = all.rfind(')');
  if (afterName == std::string::npos) return 0;
  std::istringstream fields(all.substr(afterName + 1));
  std::string state;
  int parent = 0, group = 0, session = 0, terminal = 0, foreground = 0;
  fields >> state >> parent >> group >> session >> terminal >> foreground;
  return foreground;
}

bool TmuxSession::waitUntil(const std::function<bool()>& condition, Timeout timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so the condition runs at least once, even with a timeout of 0.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::waitForText(std::string_view text, Timeout timeout) {
  // Rows are joined with line ends and have their trailing blanks cut, so text wrapped over two
  // rows, or ending in a blank at a row's end, is not found.
  return waitUntil([&] { return dump().find(text) != std::string::npos; }, timeout);
}

std::string TmuxSession::dump() {
  std::string all;
  for (const std::string& line : screen()) all += line + "\n";
  return all;
}

}  // namespace qvsum::testing
