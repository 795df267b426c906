/*
 * Runs a program in a child process with its output sent to files in a temporary folder, and turns
 * its wait status into a BinaryResult. The constructor forks and writes all the standard input
 * before it returns; wait() or a successful waitFor() then reaps the child and collects the result
 * in finished(). A pid_ of -1 marks a child already reaped, which the other methods check before
 * they signal or wait. Blocking is detected separately, by polling the state Linux gives in /proc.
 */
#include "support/binary_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/temp_dir.h"

namespace qvsum::testing {
namespace {

constexpr std::size_t kPipeCapacity = 64 * 1024;

}  // namespace

StartedBinary::StartedBinary(const std::string& folder, const std::vector<std::string>& arguments,
                             const std::optional<std::string>& standardInput,
                             const std::vector<std::string>& program)
    : capture_(std::make_unique<TempDir>()) {
  std::string outPath = capture_->file("stdout");
  std::string errPath = capture_->file("stderr");
  // Everything the child needs is made before fork: several tests may start
  // programs from several threads.
  std::vector<std::string> copies = program.empty() ? std::vector<std::string>{binaryPath()} : program;
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  // argv points into the strings of copies, so copies must not change from here on. The first word
  // is the path for execv, which does not search PATH, and the closing null ends the list.
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  if (standardInput) {
    if (standardInput->size() > kPipeCapacity) throw std::logic_error("more input than a pipe holds");
    // Close-on-exec keeps the program from inheriting the write end; if it held that end itself,
    // it would never see the end of its input. The copy dup2 makes on descriptor 0 does not carry
    // the flag and stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();  // no controlling terminal: the program runs headless
    // _exit skips the exit handlers and stdio buffers copied from the test process. The caller
    // sees a failed chdir or execv as exit status 127.
    if (chdir(folder.c_str()) != 0) _exit(127);
    int in = standardInput ? pipeEnds[0] : open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The program gets the default dispositions, whatever the test runner set.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signalNumber, SIG_DFL);
    // A signal mask survives execv, so a signal blocked in the test's thread would stay blocked in
    // the program and sendSignal() would seem to do nothing.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (standardInput) {
    // The read end stays open here until all is written, so the write can
    // never meet a closed pipe; it fits, so it never waits.
    std::string_view left = *standardInput;
    while (!left.empty()) {
      ssize_t written = write(pipeEnds[1], left.data(), left.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(written));
    }
    close(pipeEnds[1]);
    close(pipeEnds[0]);
  }
}

StartedBinary::~StartedBinary() {
  // Besides skipping a reaped child, this keeps -1 away from kill(), which would take it as every
  // process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void StartedBinary::sendSignal(int signalNumber) {
  if (pid_ > 0) kill(pid_, signalNumber);
}

BinaryResult StartedBinary::wait() {
  if (pid_ <= 0) throw std::logic_error("the program was already waited for");
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  return finished(status);
}

std::optional<BinaryResult> StartedBinary::waitFor(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) throw std::logic_error("the program was already waited for");
  // The child is checked before the deadline, so even a zero timeout looks once. Giving up leaves
  // pid_ as it is, so the caller can signal the program or wait again.
  for (auto deadline = std::chrono::steady_clock::now() + timeout;;) {
    int status = 0;
    pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) return finished(status);
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

BinaryResult StartedBinary::finished(int status) {
  // Cleared first, since the system may give a reaped child's number to another process. A program
  // ended by SIGTERM gives exited false, exitStatus still -1 and signalNumber 15.
  pid_ = -1;
  BinaryResult result;
  result.exited = WIFEXITED(status);
  if (result.exited) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signalNumber = WTERMSIG(status);
  result.standardOutput = readFile(capture_->file("stdout"));
  result.standardError = readFile(capture_->file("stderr"));
  return result;
}

namespace {

// The state letter of /proc/<pid>/stat ('S': asleep in a call that waits).
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // In "12 (a b) S 1" the state stands two characters after the last parenthesis. A process that
  // is gone gives an empty text, hence '?'.
  std::size_t nameEnd = text.rfind(')');  // the name in parentheses may hold blanks
  return nameEnd == std::string::npos || nameEnd + 2 >= text.size() ? '?' : text[nameEnd + 2];
}

}  // namespace

bool waitUntilBlocked(pid_t pid, std::chrono::milliseconds timeout) {
  using namespace std::chrono_literals;
  constexpr int kCalmChecks = 10;  // 10 x 20 ms asleep in a row: not a passing wait
  int calm = 0;
  // Another state sets the count back to 0. The tenth check comes at least 180 ms after the first,
  // so a shorter timeout always gives false.
  for (auto deadline = std::chrono::steady_clock::now() + timeout; calm < kCalmChecks;) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    calm = processState(pid) == 'S' ? calm + 1 : 0;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

BinaryResult runBinary(const std::string& folder, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& standardInput) {
  // The temporary lives until wait() has returned, and its destructor then finds nothing to kill.
  // There is no time limit here.
  return StartedBinary(folder, arguments, standardInput).wait();
}

}  // namespace qvsum::testing
