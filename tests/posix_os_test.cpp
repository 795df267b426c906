// The POSIX file services where they do more than pass a call on. Calls
// that wait (a FIFO opened with no writer, a read of an empty pipe, a write
// to a full one, a lock held elsewhere): a signal that interrupts one
// (handlers without SA_RESTART) gives EINTR when an end request is pending,
// so that the run can end; any other signal leaves the call waiting, and it
// completes once the other side acts. Such a call also wakes by itself now
// and then: the hook gets its turns, and a request made just before the
// call ends it without another signal. Symbolic links: an open of the
// program's own files refuses a chain of links with one that another user
// owns anywhere in it.
#include "platform/port.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/native_os.h"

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
  std::function<std::int64_t(Os&, const TempDir&, const int (&fds)[2])> call;
  std::function<void(const TempDir&, const int (&fds)[2])> release;
};

void PrintTo(const WaitingCall& waiting, std::ostream* out) { *out << waiting.name; }

constexpr char kFifo[] = "fifo";

const WaitingCall kWaitingCalls[] = {
    {"FifoOpenedWithNoWriter",
     [](const TempDir& folder, int (&)[2]) { ASSERT_EQ(mkfifo(folder.file(kFifo).c_str(), 0600), 0); },
     [](Os& os, const TempDir& folder, const int (&)[2]) {
       std::int64_t fd = os.open(folder.file(kFifo), OpenAccess::ReadOnly, false, Links::FollowAny);
       if (fd >= 0) close(static_cast<int>(fd));
       return fd >= 0 ? std::int64_t{0} : fd;
     },
     [](const TempDir& folder, const int (&)[2]) {
       int writer = open(folder.file(kFifo).c_str(), O_WRONLY);
       if (writer >= 0) close(writer);
     }},
    {"EmptyPipeRead", [](const TempDir&, int (&fds)[2]) { ASSERT_EQ(pipe(fds), 0); },
     [](Os& os, const TempDir&, const int (&fds)[2]) {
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
     [](Os& os, const TempDir&, const int (&fds)[2]) { return os.write(fds[1], "x", 1); },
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
     [](Os& os, const TempDir&, const int (&fds)[2]) { return std::int64_t{os.lockExclusive(fds[1], true)}; },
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
  void startAndInterrupt(Os& os, std::chrono::milliseconds interrupting) {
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
  std::unique_ptr<Os> system = makeSystemOs(requests);
  Os& os = *system;
  startAndInterrupt(os, 10s);
  ASSERT_TRUE(endCall()) << "the call still waits";
  EXPECT_EQ(result_, -EINTR);
}

TEST_P(WaitingCallTest, InterruptedWithoutAnEndRequestWaitsOn) {
  EndRequests requests;
  std::unique_ptr<Os> system = makeSystemOs(requests);
  Os& os = *system;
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
  std::unique_ptr<Os> system = makeSystemOs(requests);
  Os& os = *system;
  startAndInterrupt(os, 0ms);
  awaitReturn(10s);
  ASSERT_TRUE(endCall()) << "the call waits for a second signal";
  EXPECT_EQ(result_, -EINTR);
}

// While it waits the hook gets turn after turn (the screen is painted
// from there); the call still completes once the other side acts.
TEST_P(WaitingCallTest, WaitingGivesTheHookTurnsUntilTheOtherSideActs) {
  EndRequests requests;
  std::unique_ptr<Os> system = makeSystemOs(requests);
  Os& os = *system;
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

// A chain of links from the name opened to a target file: who owns each
// link, from the name inward ('u' the user, 'o' another user).
struct LinkCase {
  const char* name;
  const char* owners;
  bool targetExists;
  OpenAccess access;
  bool create;
  Links links;
  bool opens;  // else refused with EACCES, the target as it was
};

void PrintTo(const LinkCase& link, std::ostream* out) { *out << link.name; }

constexpr uid_t kOtherUser = 12345;
constexpr auto kRead = OpenAccess::ReadOnly;
constexpr auto kWrite = OpenAccess::WriteOnly;
constexpr auto kReadWrite = OpenAccess::ReadWrite;

const LinkCase kLinkCases[] = {
    // A log is read as the user named it: it may well be another user's link.
    {"OthersLinkReadAsNamed", "o", true, kRead, false, Links::FollowAny, true},
    {"OthersLinkReadBack", "o", true, kRead, false, Links::OwnOnly, false},
    {"OthersLinkWritten", "o", true, kWrite, false, Links::OwnOnly, false},
    {"OthersLinkReadAndWritten", "o", true, kReadWrite, true, Links::OwnOnly, false},
    {"OthersDanglingLinkCreatedThrough", "o", false, kWrite, true, Links::OwnOnly, false},
    {"OthersDanglingLinkCreatedReadOnly", "o", false, kRead, true, Links::OwnOnly, false},
    {"OwnLinkRead", "u", true, kRead, false, Links::OwnOnly, true},
    {"OwnLinkWritten", "u", true, kWrite, false, Links::OwnOnly, true},
    {"OwnDanglingLinkCreatedThrough", "u", false, kReadWrite, true, Links::OwnOnly, true},
    {"OwnChainWritten", "uuu", true, kWrite, false, Links::OwnOnly, true},
    {"OwnChainCreatedThrough", "uu", false, kWrite, true, Links::OwnOnly, true},
    {"OthersLinkBehindOwnWritten", "uo", true, kWrite, false, Links::OwnOnly, false},
    {"OthersLinkBehindOwnReadBack", "uo", true, kRead, false, Links::OwnOnly, false},
    {"OthersLinkDeepInChainWritten", "uuo", true, kReadWrite, false, Links::OwnOnly, false},
    {"OthersDanglingLinkBehindOwnCreated", "uo", false, kWrite, true, Links::OwnOnly, false},
    {"OthersLinkFirstOwnBehindWritten", "ou", true, kWrite, false, Links::OwnOnly, false},
};

class LinkTest : public ::testing::TestWithParam<LinkCase> {};

// The name's link leads into the folder hop1, each link there to the next
// folder by a relative target, the last one to the target by its full path.
TEST_P(LinkTest, OpensThroughTheChainOrLeavesItsTargetAlone) {
  const LinkCase& link = GetParam();
  TempDir folder;
  std::string target = folder.file("target");
  std::string name = folder.file("qv.log");
  if (link.targetExists) testing::writeFile(target, "kept");
  std::size_t count = std::strlen(link.owners);
  for (std::size_t i = 0; i < count; ++i) {
    std::string hop = "hop" + std::to_string(i + 1);
    std::string at = i == 0 ? name : folder.file("hop" + std::to_string(i) + "/link");
    std::string to = i + 1 == count ? target : i == 0 ? hop + "/link" : "../" + hop + "/link";
    if (i + 1 < count) {
      ASSERT_TRUE(testing::makeFolder(folder.file(hop)));
    }
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    if (link.owners[i] == 'o' && lchown(at.c_str(), kOtherUser, kOtherUser) != 0) {
      GTEST_SKIP() << "a link can be given to another user only as root";
    }
  }
  testing::NativeOs os;
  std::int64_t fd = os.open(name, link.access, link.create, link.links);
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
  EXPECT_EQ(opened.st_ino, reached.st_ino) << "not the chain's target";
  os.close(static_cast<int>(fd));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// Another process swaps, again and again, the user's own link under the
// name for another user's link to a private file and back (as that user
// could in a folder others may write to), while the name is opened over and
// over. No open may reach the private file: the link checked is the link
// followed, even when the user's very link is back in place after the open.
TEST(LinkSwaps, AnotherUsersLinkSwappedInIsNeverFollowed) {
  TempDir folder;
  const std::string name = folder.file("qv.tmp");
  const std::string own = folder.file("own");
  const std::string secret = folder.file("private");
  const std::string ownAside = folder.file("own.aside");
  const std::string othersAside = folder.file("others.aside");
  testing::writeFile(own, "own");
  testing::writeFile(secret, "private");
  ASSERT_EQ(symlink(own.c_str(), name.c_str()), 0);
  ASSERT_EQ(symlink(secret.c_str(), othersAside.c_str()), 0);
  if (lchown(othersAside.c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "a link can be given to another user only as root";
  }
  struct stat secretFile;
  ASSERT_EQ(stat(secret.c_str(), &secretFile), 0);

  constexpr auto kSwapping = 3s;
  pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    // System calls alone, and an end of its own should the test be gone.
    struct timespec now, end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += 4 * std::chrono::seconds(kSwapping).count();
    do {
      rename(name.c_str(), ownAside.c_str());
      rename(othersAside.c_str(), name.c_str());
      rename(name.c_str(), othersAside.c_str());
      rename(ownAside.c_str(), name.c_str());
      clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec < end.tv_sec);
    _exit(0);
  }

  testing::NativeOs os;
  int reachedSecret = 0, opened = 0, refused = 0;
  for (auto end = std::chrono::steady_clock::now() + kSwapping; std::chrono::steady_clock::now() < end;) {
    for (OpenAccess access : {OpenAccess::ReadOnly, OpenAccess::WriteOnly}) {
      std::int64_t fd = os.open(name, access, false, Links::OwnOnly);
      if (fd < 0) {
        EXPECT_TRUE(fd == -EACCES || fd == -ENOENT) << "errno " << -fd;  // between two renames, no name
        refused += fd == -EACCES;
        continue;
      }
      struct stat reached;
      if (fstat(static_cast<int>(fd), &reached) == 0 && reached.st_ino == secretFile.st_ino) ++reachedSecret;
      ++opened;
      os.close(static_cast<int>(fd));
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_EQ(reachedSecret, 0) << "of " << opened << " opens";
  EXPECT_EQ(testing::readFile(secret), "private");
  // Both links stood under the name while it was opened.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

// A link that leads back to itself is no link to follow: the loop's own
// failure, whoever owns it.
TEST(LinkLoop, GivesEloop) {
  TempDir folder;
  std::string name = folder.file("qv.log");
  ASSERT_EQ(symlink(name.c_str(), name.c_str()), 0);
  testing::NativeOs os;
  EXPECT_EQ(os.open(name, OpenAccess::WriteOnly, true, Links::OwnOnly), -ELOOP);
}

}  // namespace
}  // namespace qvsum
