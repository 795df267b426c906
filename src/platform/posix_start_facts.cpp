#include <fcntl.h>
#include <sys/utsname.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/random.h>
#endif

#include <cerrno>
#include <cstdint>

#include "platform/port.h"
#include "platform/posix_wakeups.h"
#include "platform/start_memory.h"

namespace qvsum {
namespace {

// StartFacts on POSIX: uname, the random source, the standard descriptors.
class PosixStartFacts final : public StartFacts {
 public:
  PosixStartFacts() = default;
  // A write to a standard stream that waits gives way to a request.
  explicit PosixStartFacts(const EndRequests& endRequests) : endRequests_(&endRequests) {}

  bool operatingSystemSupported() override;
  bool startMemoryAvailable() override;
  std::uint64_t randomSeed() override;
  std::int64_t writeStandardOutput(std::string_view text) override;
  void writeStandardError(std::string_view text) override;
  bool standardErrorIsTerminal() override;

 private:
  const EndRequests* endRequests_ = nullptr;
};

// A standard stream may be a pipe whose reader has stalled: the write wakes
// now and then, and an end request gives it up.
std::int64_t writeAll(int fd, std::string_view text, const EndRequests* endRequests) {
  WakeUps wakeUps;
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR && (endRequests == nullptr || !endRequests->pending())) continue;
    if (written < 0) return -errno;
    if (written == 0) return diskFullFailure();
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Never waits for the kernel's generator to be seeded at boot: the seed
// guards against slow names, not secrets, and /dev/urandom serves then.
bool seedFromKernel(std::uint64_t& seed) {
#if defined(__linux__)
  ssize_t got;
  do {
    got = getrandom(&seed, sizeof seed, GRND_NONBLOCK);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof seed);
#else
  (void)seed;
  return false;
#endif
}

bool seedFromDevice(std::uint64_t& seed) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char* at = reinterpret_cast<char*>(&seed);
  std::size_t left = sizeof seed;
  while (left > 0) {
    ssize_t got = ::read(fd, at, left);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    at += got;
    left -= static_cast<std::size_t>(got);
  }
  ::close(fd);
  return left == 0;
}

// A confined process may have neither: the moment and where the system put
// the stack still differ from run to run.
std::uint64_t seedFromMoment() {
  timespec wall{};
  timespec steady{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &steady);
  std::uint64_t seed = 0;
  for (std::uint64_t part : {static_cast<std::uint64_t>(wall.tv_sec), static_cast<std::uint64_t>(wall.tv_nsec),
                             static_cast<std::uint64_t>(steady.tv_nsec), static_cast<std::uint64_t>(getpid()),
                             static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&wall))}) {
    seed = (seed ^ part) * 0x9E3779B97F4A7C15ull;
  }
  return seed;
}

}  // namespace

bool openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The other way round from the stream's own use: a write to a closed
    // output still fails as it would have, with EBADF, and so does a read
    // of a closed input.
    int direction = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    int opened;
    do {
      opened = ::open("/dev/null", direction | O_NOCTTY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return false;
    // The lowest free descriptor is this one, as those below are open.
    if (opened != fd) {
      int moved = ::dup2(opened, fd);
      ::close(opened);
      if (moved < 0) return false;
    }
  }
  return true;
}

std::uint64_t PosixStartFacts::randomSeed() {
  std::uint64_t seed = 0;
  if (seedFromKernel(seed) || seedFromDevice(seed)) return seed;
  return seedFromMoment();
}

bool PosixStartFacts::operatingSystemSupported() {
  // POSIX.1-2001 is the oldest system the program is written for.
  struct utsname name;
  return uname(&name) == 0 && sysconf(_SC_VERSION) >= 200112L;
}

bool PosixStartFacts::startMemoryAvailable() { return startWorkingSetAvailable(); }

std::int64_t PosixStartFacts::writeStandardOutput(std::string_view text) { return writeAll(STDOUT_FILENO, text, endRequests_); }

// Nowhere to say it when this fails: the exit status still tells.
void PosixStartFacts::writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text, endRequests_); }

// The device numbers cannot tell: the screen is drawn through /dev/tty,
// whose own number is not the terminal's. A terminal knows the session it
// controls, and only the controlling terminal answers this process.
bool PosixStartFacts::standardErrorIsTerminal() {
  pid_t session = tcgetsid(STDERR_FILENO);
  return session >= 0 && session == getsid(0);
}

std::unique_ptr<StartFacts> makeSystemStartFacts() { return std::make_unique<PosixStartFacts>(); }
std::unique_ptr<StartFacts> makeSystemStartFacts(const EndRequests& endRequests) {
  return std::make_unique<PosixStartFacts>(endRequests);
}

}  // namespace qvsum
