#include <fcntl.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failures.h"
#include "platform/posix_start_facts.h"
#include "platform/start_memory.h"
#include "platform/system_platform.h"

namespace qvsum {
namespace {

std::int64_t writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return -errno;
    if (written == 0) return diskFullFailure();
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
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

bool PosixStartFacts::operatingSystemSupported() {
  // POSIX.1-2001 is the oldest system the program is written for.
  struct utsname name;
  return uname(&name) == 0 && sysconf(_SC_VERSION) >= 200112L;
}

bool PosixStartFacts::startMemoryAvailable() { return startWorkingSetAvailable(); }

std::int64_t PosixStartFacts::writeStandardOutput(std::string_view text) { return writeAll(STDOUT_FILENO, text); }

// Nowhere to say it when this fails: the exit status still tells.
void PosixStartFacts::writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

// The device numbers cannot tell: the screen is drawn through /dev/tty,
// whose own number is not the terminal's. A terminal knows the session it
// controls, and only the controlling terminal answers this process.
bool PosixStartFacts::standardErrorIsTerminal() {
  pid_t session = tcgetsid(STDERR_FILENO);
  return session >= 0 && session == getsid(0);
}

}  // namespace qvsum
