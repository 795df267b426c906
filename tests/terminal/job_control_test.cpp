// A run stopped, continued, sent to the background and brought back by the
// shell's job control, as its own child or under a wrapper in the same job:
// whatever the order, it ends with the screen, the terminal and the report
// of a run left alone.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/report_blocks.h"
#include "terminal/terminal_run.h"

namespace qvsum::testing {
namespace {

// The log is a FIFO that the test feeds: the run waits for its lines, so
// the shell's commands all come while it is still going.
class FedLog {
 public:
  // Read and write: the FIFO opens without waiting for the program, and
  // reaches its end only when the test closes it.
  explicit FedLog(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~FedLog() { end(); }
  FedLog(const FedLog&) = delete;
  FedLog& operator=(const FedLog&) = delete;

  bool ready() const { return fd_ >= 0; }
  void send(std::string_view text) {
    while (!text.empty()) {
      ssize_t written = write(fd_, text.data(), text.size());
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void end() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

constexpr std::string_view kFirstLines =
    "Processing Message in GENERAL\r\n"
    "Processing Message in SYSOP\r\n";
constexpr std::string_view kLastLines =
    "Processing Message in GENERAL\r\n"
    "Scanning ECHO1.MSG\r\n"
    "Scanning ECHO1.MSG, 2 new\r\n";

// What a run left alone reports for those lines.
const std::vector<ReportBlock> kBlocksLeftAlone = {
    {"Message Areas Tossed", {{"GENERAL", 2}, {"SYSOP", 1}}, "Total Messages Tossed:", 3},
    {"Message Areas Scanned", {{"ECHO1", 1}}, "Total Messages Scanned:", 1}};

enum class Start {
  Child,       // the shell's own child, in the foreground
  Wrapped,     // under `sh -c`, which stops first on Ctrl+Z
  Background,  // `qvsum LOG &`
};

// While it lives, tmux reads nothing of what the programs write, and the
// terminal's output queue is full: a write to the terminal waits.
class TerminalNotRead {
 public:
  explicit TerminalNotRead(TmuxSession& terminal) : server_(terminal.serverPid()) {
    std::string device = terminal.paneTerminal();
    if (server_ <= 0 || kill(server_, SIGSTOP) != 0) return;
    held_ = true;
    int fd = open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // NUL bytes, which the terminal shows as nothing, to the last byte the
    // queue takes; bounded in case it takes everything.
    static const char kNothing[4096] = {};
    for (std::size_t size = sizeof kNothing, total = 0; size > 0 && total < (64 << 20);) {
      ssize_t written = write(fd, kNothing, size);
      if (written > 0) {
        total += static_cast<std::size_t>(written);
      } else if (written < 0 && errno == EAGAIN) {
        full_ = size == 1;
        size /= 2;
      } else {
        break;
      }
    }
    close(fd);
  }
  ~TerminalNotRead() {
    if (held_) kill(server_, SIGCONT);
  }
  TerminalNotRead(const TerminalNotRead&) = delete;
  TerminalNotRead& operator=(const TerminalNotRead&) = delete;

  bool full() const { return full_; }

 private:
  pid_t server_;
  bool held_ = false;
  bool full_ = false;
};

// Each step is a key or a command line: "C-z" waits for the job to stop,
// "bg" for the prompt, "fg" until the job has the terminal. "C-z unread"
// stops the job as Ctrl+Z does while the terminal takes no output, until
// the shell has taken the terminal back.
struct JobCase {
  const char* name;
  Start start;
  std::vector<std::string> steps;
  ShellKind shell = ShellKind::Bash;
};

std::ostream& operator<<(std::ostream& out, const JobCase& jobCase) { return out << jobCase.name; }

// The pid of the built program running in `folder`, 0 when there is none.
pid_t programIn(const std::string& folder) {
  std::error_code failure;
  std::filesystem::path program = std::filesystem::canonical(binaryPath(), failure);
  std::filesystem::path where = std::filesystem::canonical(folder, failure);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", failure)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path() / "exe", gone) == program &&
        std::filesystem::read_symlink(entry.path() / "cwd", gone) == where) {
      return std::stoi(name);
    }
  }
  return 0;
}

class JobControlTest : public TerminalRun, public ::testing::WithParamInterface<JobCase> {
 protected:
  std::string commandLine(Start start) {
    std::string program = std::string(binaryPath()) + " fifo.log";
    switch (start) {
      case Start::Child: return program;
      case Start::Wrapped: return "sh -c '" + program + "'";
      case Start::Background: return program + " &";
    }
    return program;
  }

  // Until the run has read the first lines and waits for more.
  void startAndWaitForTheLog(Start start) {
    session_->startCommand("clear; " + commandLine(start));
    if (start == Start::Background) {
      ASSERT_EQ(session_->waitForStatus(), 0) << session_->dump();
    }
    pid_t program = 0;
    ASSERT_TRUE(session_->waitUntil([&] { return (program = programIn(folder_.path())) > 0; }))
        << "the program does not start\n" << session_->dump();
    ASSERT_TRUE(waitUntilBlocked(program, std::chrono::seconds(20))) << "the run does not wait for its log";
  }

  void take(const std::string& step) {
    TmuxSession& terminal = *session_;
    if (step == "C-z unread") {
      int job = terminal.foregroundPid();
      {
        TerminalNotRead notRead(terminal);
        ASSERT_TRUE(notRead.full()) << "the terminal's output queue cannot be filled";
        ASSERT_EQ(kill(-job, SIGTSTP), 0);
        ASSERT_TRUE(terminal.waitUntil([&] { return terminal.foregroundPid() == terminal.shellPid(); }))
            << "the shell does not take the terminal back";
      }
      ASSERT_EQ(terminal.waitForStatus(), 128 + SIGTSTP) << terminal.dump();
    } else if (step == "C-z") {
      terminal.press(step);
      ASSERT_EQ(terminal.waitForStatus(), 128 + SIGTSTP) << terminal.dump();
    } else if (step == "bg") {
      terminal.startCommand(step);
      ASSERT_EQ(terminal.waitForStatus(), 0) << terminal.dump();
    } else {
      terminal.startCommand(step);
      ASSERT_TRUE(terminal.waitUntil([&] { return terminal.foregroundPid() != terminal.shellPid(); }))
          << "the job is not brought to the foreground\n" << terminal.dump();
    }
  }
};

TEST_P(JobControlTest, EndsAsARunLeftAlone) {
  if (GetParam().shell == ShellKind::Zsh && !zshAvailable()) GTEST_SKIP() << "zsh is not installed";
  TmuxSession& terminal = openTerminal(80, 25, GetParam().shell);
  FedLog log(folder_.file("fifo.log"));
  ASSERT_TRUE(log.ready());
  log.send(kFirstLines);
  ASSERT_NO_FATAL_FAILURE(startAndWaitForTheLog(GetParam().start));
  for (const std::string& step : GetParam().steps) ASSERT_NO_FATAL_FAILURE(take(step)) << step;
  log.send(kLastLines);
  log.end();
  ASSERT_EQ(terminal.waitForStatus(std::chrono::seconds(60)), 0) << "the run does not end\n" << terminal.dump();

  std::vector<std::string> screen = terminal.screen();
  EXPECT_EQ(screen[0], "QVSUM v1.0") << terminal.dump();
  EXPECT_EQ(screen[3], "Reading Quorvex Log:    5") << terminal.dump();
  for (std::size_t i = 0; i < kProgressRows.size(); ++i) {
    EXPECT_EQ(screen[4 + i], kProgressRows[i]) << "row " << 5 + i << "\n" << terminal.dump();
  }
  EXPECT_EQ(screen[12], "$") << "what the shell wrote meanwhile is painted over\n" << terminal.dump();
  EXPECT_TRUE(terminal.cursor().visible);
  ParsedReport written = parseReport(report());
  EXPECT_EQ(written.problem, "");
  EXPECT_EQ(written.blocks, kBlocksLeftAlone);
  expectTypedKeysEchoed();
}

// A terminal that takes no output keeps the run waiting to paint, but one
// request still ends it: what it would show then is given up.
class StalledTerminalTest : public TerminalRun {};

TEST_F(StalledTerminalTest, OneRequestEndsARunWaitingToPaint) {
  TmuxSession& terminal = openTerminal(80, 25);
  FedLog log(folder_.file("fifo.log"));
  ASSERT_TRUE(log.ready());
  log.send(kFirstLines);
  terminal.startCommand("clear; " + std::string(binaryPath()) + " fifo.log");
  pid_t program = 0;
  ASSERT_TRUE(terminal.waitUntil([&] { return (program = programIn(folder_.path())) > 0; })) << terminal.dump();
  ASSERT_TRUE(waitUntilBlocked(program, std::chrono::seconds(20))) << "the run does not wait for its log";
  {
    TerminalNotRead notRead(terminal);
    ASSERT_TRUE(notRead.full()) << "the terminal's output queue cannot be filled";
    log.send(kLastLines);  // a new count to paint, which the terminal does not take
    ASSERT_TRUE(waitUntilBlocked(program, std::chrono::seconds(20)));
    ASSERT_EQ(kill(program, SIGTERM), 0);
    bool ended = false;
    for (int tries = 0; tries < 2000 && !ended; ++tries) {
      ended = kill(program, 0) != 0 && errno == ESRCH;
      if (!ended) usleep(10'000);
    }
    EXPECT_TRUE(ended) << "the run still waits for the terminal after the request";
  }
  EXPECT_EQ(terminal.waitForStatus(), 128 + SIGTERM) << terminal.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, JobControlTest,
    ::testing::Values(
        JobCase{"StoppedThenBackgroundThenForeground", Start::Child, {"C-z", "bg", "fg"}},
        JobCase{"StartedInTheBackgroundThenForeground", Start::Background, {"fg"}},
        JobCase{"StoppedAndResumedTwice", Start::Child, {"C-z", "fg", "C-z", "bg", "fg"}},
        // The wrapper stops first and the shell takes the terminal while
        // the run still gives it back.
        JobCase{"WrappedStoppedWhileTheTerminalIsNotRead", Start::Wrapped, {"C-z unread", "fg"}},
        JobCase{"WrappedStoppedThenBackgroundThenForeground", Start::Wrapped, {"C-z", "bg", "fg"}},
        JobCase{"ZshStoppedThenBackgroundThenForeground", Start::Child, {"C-z", "bg", "fg"}, ShellKind::Zsh},
        JobCase{"ZshStartedInTheBackgroundThenForeground", Start::Background, {"fg"}, ShellKind::Zsh},
        JobCase{"ZshWrappedStoppedWhileTheTerminalIsNotRead", Start::Wrapped, {"C-z unread", "fg"},
                ShellKind::Zsh}),
    [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvsum::testing
