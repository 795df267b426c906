#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "platform/port.h"
#include "platform/posix_links.h"
#include "platform/posix_wakeups.h"

namespace qvsum {
namespace {

// Os on POSIX system calls.
class PosixOs final : public Os {
 public:
  // Without end requests to heed, an interrupted call is always asked again.
  PosixOs() = default;
  explicit PosixOs(const EndRequests& endRequests) : endRequests_(&endRequests) {}

  std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) override;
  std::int64_t openStandardInput() override;
  std::int64_t read(int fd, void* buffer, std::size_t size) override;
  bool readyToRead(int fd, std::int64_t withinNanos) override;
  std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) override;
  std::int64_t write(int fd, const void* buffer, std::size_t size) override;
  std::int64_t seek(int fd, std::uint64_t offset) override;
  int truncate(int fd, std::uint64_t length) override;
  int close(int fd) override;
  int unlink(const std::string& path) override;
  int fileStatus(int fd, FileStatus& status) override;
  int pathStatus(const std::string& path, FileStatus& status) override;
  int listDirectory(const std::string& path, std::vector<std::string>& names) override;
  int lockExclusive(int fd, bool wait) override;
  void setWhileWaiting(WhileWaiting* hook) override { whileWaiting_ = hook; }

 private:
  std::int64_t openAsking(const std::string& path, int flags);
  std::int64_t openThroughOwnLinks(const std::string& path, int flags);
  // After a call failed: whether to make it again. A signal that came
  // during a call is no reason to fail it, unless it made an end request.
  bool askAgain() const;
  // Makes `call` (a system call giving -1 and errno on failure) until it
  // succeeds or fails for good; gives its last result. One that `mayWait`
  // is woken while it waits, for the hook and the end request.
  template <class Call>
  auto ask(bool mayWait, Call call) -> decltype(call());
  void stillWaiting();

  const EndRequests* endRequests_ = nullptr;
  WhileWaiting* whileWaiting_ = nullptr;
  // Found ready by the last look: its next read does not look again, as
  // nothing else reads it meanwhile (reads are made on one thread).
  int readyFd_ = -1;
};

std::int64_t failure() { return -static_cast<std::int64_t>(errno); }

// ENOENT does not tell a missing file from a missing folder on its path;
// the program's numbers do (53 and 76). The failure of a call on `path`,
// told apart by a look at the folder that should hold it.
std::int64_t failureFor(const std::string& path) {
  int code = errno;
  if (code != ENOENT) return -code;
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return -ENOENT;  // the current folder is there
  std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat info;
  if (::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return -ENOTDIR;
  return -ENOENT;
}

void fill(const struct stat& info, FileStatus& status) {
  status.isDirectory = S_ISDIR(info.st_mode);
  status.isRegularFile = S_ISREG(info.st_mode);
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
}

// Whether a write may wait on another process: anything but a file on disk
// (a FIFO, a pipe, a terminal, a device) may.
bool writeMayWait(int fd) {
  struct stat info;
  return ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
}

}  // namespace

bool PosixOs::askAgain() const {
  return errno == EINTR && (endRequests_ == nullptr || !endRequests_->pending());
}

template <class Call>
auto PosixOs::ask(bool mayWait, Call call) -> decltype(call()) {
  std::optional<WakeUps> wakeUps;
  if (mayWait) wakeUps.emplace();
  for (;;) {
    auto result = call();
    if (result >= 0 || !askAgain()) return result;
    if (mayWait) stillWaiting();
  }
}

void PosixOs::stillWaiting() {
  if (whileWaiting_ != nullptr) whileWaiting_->stillWaiting();
}

std::int64_t PosixOs::open(const std::string& path, OpenAccess access, bool create, Links links) {
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (access) {
    case OpenAccess::ReadOnly: flags |= O_RDONLY; break;
    case OpenAccess::WriteOnly: flags |= O_WRONLY; break;
    case OpenAccess::ReadWrite: flags |= O_RDWR; break;
  }
  if (create) flags |= O_CREAT;
  return links == Links::OwnOnly ? openThroughOwnLinks(path, flags) : openAsking(path, flags);
}

// Opening a FIFO waits for its other end.
std::int64_t PosixOs::openAsking(const std::string& path, int flags) {
  int fd = ask(true, [&] { return ::open(path.c_str(), flags, 0666); });
  return fd >= 0 ? fd : failureFor(path);
}

std::int64_t PosixOs::openStandardInput() {
  int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return fd >= 0 ? fd : failure();
}

// Each name of the chain is opened without following it (O_NOFOLLOW also
// keeps O_CREAT from making a file through a link), so what is opened is
// whatever stands there at that moment. Only when that is a link is the
// link itself read, its owner checked and its target taken as the next
// name: a link swapped in meanwhile is read and checked in its turn, never
// followed unseen. Folders on the way are followed as the system does.
std::int64_t PosixOs::openThroughOwnLinks(const std::string& path, int flags) {
  std::string name = path;
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    std::int64_t fd = openAsking(name, flags | O_NOFOLLOW);
    if (!mayBeLink(fd)) return fd;
    LinkRead link;
    int failure = readLink(name, link);
    if (failure == -ENOENT || (failure == 0 && !link.isLink)) continue;  // replaced meanwhile: open what is there now
    if (failure != 0) return failure;
    if (link.owner != ::geteuid()) return -EACCES;
    name = linkTarget(name, link.target);
  }
  return -ELOOP;
}

std::int64_t PosixOs::read(int fd, void* buffer, std::size_t size) {
  bool mayWait = !readyToRead(fd, 0);
  readyFd_ = -1;
  if (mayWait) stillWaiting();  // the screen up to date before the wait
  ssize_t count = ask(mayWait, [&] { return ::read(fd, buffer, size); });
  return count >= 0 ? count : failure();
}

// An end or a failure counts: revents holds it. Interrupted, it is not
// ready yet.
bool PosixOs::readyToRead(int fd, std::int64_t withinNanos) {
  if (fd == readyFd_) return true;
  struct pollfd input = {fd, POLLIN, 0};
  struct timespec within = {static_cast<time_t>(withinNanos / 1'000'000'000), static_cast<long>(withinNanos % 1'000'000'000)};
  bool ready = ::ppoll(&input, 1, &within, nullptr) > 0;
  readyFd_ = ready ? fd : -1;
  return ready;
}

std::int64_t PosixOs::readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return -EINVAL;
  ssize_t count = ask(false, [&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
  return count >= 0 ? count : failure();
}

std::int64_t PosixOs::write(int fd, const void* buffer, std::size_t size) {
  ssize_t count = ask(writeMayWait(fd), [&] { return ::write(fd, buffer, size); });
  return count >= 0 ? count : failure();
}

std::int64_t PosixOs::seek(int fd, std::uint64_t offset) {
  off_t result = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
  return result < 0 ? failure() : result;
}

int PosixOs::truncate(int fd, std::uint64_t length) {
  return ask(false, [&] { return ::ftruncate(fd, static_cast<off_t>(length)); }) == 0 ? 0 : -errno;
}

int PosixOs::close(int fd) {
  if (fd == readyFd_) readyFd_ = -1;
  // POSIX leaves the descriptor's state after EINTR unspecified; on Linux it
  // is closed, so close is never asked twice.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return -errno;
}

int PosixOs::unlink(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : static_cast<int>(failureFor(path));
}

int PosixOs::fileStatus(int fd, FileStatus& status) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return -errno;
  fill(info, status);
  return 0;
}

int PosixOs::pathStatus(const std::string& path, FileStatus& status) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -errno;
  fill(info, status);
  return 0;
}

int PosixOs::listDirectory(const std::string& path, std::vector<std::string>& names) {
  // Closed however the listing ends: taking a name may throw std::bad_alloc.
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), &::closedir);
  if (directory == nullptr) return -errno;
  names.clear();
  // readdir tells its end from a failure only by errno, which the work
  // between two calls may have set: clear it before each one.
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  return -errno;
}

int PosixOs::lockExclusive(int fd, bool wait) {
  return ask(wait, [&] { return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)); }) == 0 ? 0 : -errno;
}

std::unique_ptr<Os> makeSystemOs() { return std::make_unique<PosixOs>(); }
std::unique_ptr<Os> makeSystemOs(const EndRequests& endRequests) { return std::make_unique<PosixOs>(endRequests); }

}  // namespace qvsum
