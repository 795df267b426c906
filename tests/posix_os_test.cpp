// The POSIX file services where they do more than pass a call on. Calls
// that wait (a FIFO opened with no writer, a read of an empty pipe, a write
// to a full one, a lock held elsewhere): a signal that interrupts one
// (handlers without SA_RESTART) gives EINTR when an end request is pending,
// so that the run can end; any other signal leaves the call waiting, and it
// completes once the other side acts. Such a call also wakes by itself now
// and then: the hook gets its turns, and a request made just before the
// call ends it without another signal. Symbolic links: an open that may
// change or make a file refuses one that another user owns.
#include "platform/posix_os.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace qvsum {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

extern "C" void noteSignal(int) {}

// SIGUSR1 interrupts calls (no SA_RESTART) for as long as it lives.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &saved_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }

 private:
  struct sigaction saved_;
};

// A call that waits until `release` is done, and what it gives then.
struct WaitingCall {
  const char* name;
  // Makes the descriptors; then the call, on its own thread.
  std::function<void(const TempDir&, int (&fds)[2])> prepare;
  std::function<std::int64_t(PosixOs&, const TempDir&, const int (&fds)[2])> call;
  std::function<void(const TempDir&, const int (&fds)[2])> release;
};

void PrintTo(const WaitingCall& waiting, std::ostream* out) { *out << waiting.name; }

constexpr char kFifo[] = "fifo";

const WaitingCall kWaitingCalls[] = {
    {"FifoOpenedWithNoWriter",
     [](const TempDir& folder, int (&)[2]) { ASSERT_EQ(mkfifo(folder.file(kFifo).c_str(), 0600), 0); },
     [](PosixOs& os, const TempDir& folder, const int (&)[2]) {
       std::int64_t fd = os.open(folder.file(kFifo), OpenAccess::ReadOnly, false);
       if (fd >= 0) close(static_cast<int>(fd));
       return fd >= 0 ? std::int64_t{0} : fd;
     },
     [](const TempDir& folder, const int (&)[2]) {
       int writer = open(folder.file(kFifo).c_str(), O_WRONLY);
       if (writer >= 0) close(writer);
     }},
    {"EmptyPipeRead", [](const TempDir&, int (&fds)[2]) { ASSERT_EQ(pipe(fds), 0); },
     [](PosixOs& os, const TempDir&, const int (&fds)[2]) {
       char byte;
       return os.read(fds[0], &byte, 1);
     },
     [](const TempDir&, const int (&fds)[2]) { ASSERT_EQ(write(fds[1], "x", 1), 1); }},
    {"FullPipeWritten",
     [](const TempDir&, int (&fds)[2]) {
       ASSERT_EQ(pipe(fds), 0);
       fcntl(fds[1], F_SETFL, O_NONBLOCK);
       char block[4096] = {};
       while (write(fds[1], block, sizeof block) > 0) {
       }
       while (write(fds[1], block, 1) > 0) {
       }
       fcntl(fds[1], F_SETFL, 0);
     },
     [](PosixOs& os, const TempDir&, const int (&fds)[2]) { return os.write(fds[1], "x", 1); },
     [](const TempDir&, const int (&fds)[2]) {
       char block[4096];
       ASSERT_GT(read(fds[0], block, sizeof block), 0);
     }},
    {"LockHeldElsewhere",
     [](const TempDir& folder, int (&fds)[2]) {
       // Two opens of the folder: a lock on one keeps the other out.
       for (int& fd : fds) fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
       ASSERT_GE(fds[1], 0);
       ASSERT_EQ(flock(fds[0], LOCK_EX), 0);
     },
     [](PosixOs& os, const TempDir&, const int (&fds)[2]) { return std::int64_t{os.lockExclusive(fds[1], true)}; },
     [](const TempDir&, const int (&fds)[2]) { ASSERT_EQ(flock(fds[0], LOCK_UN), 0); }},
};

// Counts its turns.
class CountingHook final : public WhileWaiting {
 public:
  void stillWaiting() override { ++turns; }
  std::atomic<int> turns{0};
};

class WaitingCallTest : public ::testing::TestWithParam<WaitingCall> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(GetParam().prepare(folder_, fds_)); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }

  // Starts the call, then interrupts it with SIGUSR1 every few
  // milliseconds (a signal can come just before the call starts waiting)
  // until it returns or `interrupting` has passed.
  void startAndInterrupt(PosixOs& os, std::chrono::milliseconds interrupting) {
    caller_ = std::thread([&] {
      result_ = GetParam().call(os, folder_, fds_);
      done_ = true;
    });
    for (auto end = std::chrono::steady_clock::now() + interrupting;
         !done_ && std::chrono::steady_clock::now() < end;) {
      pthread_kill(caller_.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(5ms);
    }
  }

  // Waits until the call returns or `timeout` has passed.
  void awaitReturn(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  }
  // Whether the call has returned by itself; if not, the other side acts,
  // so that its thread can end.
  bool endCall() {
    bool returned = done_;
    if (!returned) GetParam().release(folder_, fds_);
    caller_.join();
    return returned;
  }

  InterruptingSignal interrupting_;
  TempDir folder_;
  int fds_[2] = {-1, -1};
  std::thread caller_;
  std::atomic<bool> done_{false};
  std::int64_t result_ = 0;
};

TEST_P(WaitingCallTest, InterruptedWithAnEndRequestPendingGivesEintr) {
  EndRequests requests;
  requests.record(SIGTERM);
  PosixOs os(requests);
  startAndInterrupt(os, 10s);
  ASSERT_TRUE(endCall()) << "the call still waits";
  EXPECT_EQ(result_, -EINTR);
}

TEST_P(WaitingCallTest, InterruptedWithoutAnEndRequestWaitsOn) {
  EndRequests requests;
  PosixOs os(requests);
  startAndInterrupt(os, 300ms);
  EXPECT_FALSE(done_) << "gave up waiting: " << result_;
  GetParam().release(folder_, fds_);
  caller_.join();
  EXPECT_GE(result_, 0);
}

// A request that came after the last look and before the call (no signal
// left to interrupt it) still ends the call: it wakes by itself to look.
TEST_P(WaitingCallTest, ARequestMadeBeforeTheCallEndsItWithoutAnotherSignal) {
  EndRequests requests;
  requests.record(SIGTERM);
  PosixOs os(requests);
  startAndInterrupt(os, 0ms);
  awaitReturn(10s);
  ASSERT_TRUE(endCall()) << "the call waits for a second signal";
  EXPECT_EQ(result_, -EINTR);
}

// While it waits the hook gets turn after turn (the screen is painted
// from there); the call still completes once the other side acts.
TEST_P(WaitingCallTest, WaitingGivesTheHookTurnsUntilTheOtherSideActs) {
  EndRequests requests;
  PosixOs os(requests);
  CountingHook hook;
  os.setWhileWaiting(&hook);
  startAndInterrupt(os, 0ms);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (hook.turns < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  int turns = hook.turns;
  EXPECT_FALSE(done_) << "gave up waiting: " << result_;
  GetParam().release(folder_, fds_);
  caller_.join();
  EXPECT_GE(turns, 3);
  EXPECT_GE(result_, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, WaitingCallTest, ::testing::ValuesIn(kWaitingCalls),
                         [](const ::testing::TestParamInfo<WaitingCall>& info) { return std::string(info.param.name); });

struct LinkCase {
  const char* name;
  bool othersLink;  // else the user's own
  bool targetExists;
  OpenAccess access;
  bool create;
  bool opens;  // else refused with EACCES, the target as it was
};

void PrintTo(const LinkCase& link, std::ostream* out) { *out << link.name; }

constexpr uid_t kOtherUser = 12345;

const LinkCase kLinkCases[] = {
    // Reading goes anywhere: a log may well be another user's link.
    {"OthersLinkRead", true, true, OpenAccess::ReadOnly, false, true},
    {"OthersLinkWritten", true, true, OpenAccess::WriteOnly, false, false},
    {"OthersLinkReadAndWritten", true, true, OpenAccess::ReadWrite, true, false},
    {"OthersDanglingLinkCreatedThrough", true, false, OpenAccess::WriteOnly, true, false},
    {"OthersDanglingLinkCreatedReadOnly", true, false, OpenAccess::ReadOnly, true, false},
    {"OwnLinkWritten", false, true, OpenAccess::WriteOnly, false, true},
    {"OwnDanglingLinkCreatedThrough", false, false, OpenAccess::ReadWrite, true, true},
};

class LinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTest, OpensThroughTheLinkOrLeavesItsTargetAlone) {
  const LinkCase& link = GetParam();
  TempDir folder;
  std::string target = folder.file("target");
  std::string name = folder.file("qv.log");
  if (link.targetExists) testing::writeFile(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
  if (link.othersLink && lchown(name.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "a link can be given to another user only as root";
  }
  PosixOs os;
  std::int64_t fd = os.open(name, link.access, link.create);
  if (!link.opens) {
    EXPECT_EQ(fd, -EACCES);
    if (link.targetExists) {
      EXPECT_EQ(testing::readFile(target), "kept");
    } else {
      EXPECT_FALSE(testing::fileExists(target)) << "made through the link";
    }
    return;
  }
  ASSERT_GE(fd, 0) << "errno " << -fd;
  struct stat opened, reached;
  ASSERT_EQ(fstat(static_cast<int>(fd), &opened), 0);
  ASSERT_EQ(stat(target.c_str(), &reached), 0);
  EXPECT_EQ(opened.st_ino, reached.st_ino) << "not the link's target";
  os.close(static_cast<int>(fd));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A link that leads back to itself is no link to follow: the loop's own
// failure, whoever owns it.
TEST(LinkLoop, GivesEloop) {
  TempDir folder;
  std::string name = folder.file("qv.log");
  ASSERT_EQ(symlink(name.c_str(), name.c_str()), 0);
  PosixOs os;
  EXPECT_EQ(os.open(name, OpenAccess::WriteOnly, true), -ELOOP);
}

}  // namespace
}  // namespace qvsum
