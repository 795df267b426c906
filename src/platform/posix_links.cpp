/*
 * Reads a symbolic link without following it and works out the name it leads to. With O_PATH the
 * type, owner and target come from one descriptor; elsewhere readLink falls back to
 * readLinkByName, which puts the reading between two looks at the name. An opener passes its
 * failed result to mayBeLink, then calls readLink, then linkTarget for the next name to open.
 */
#include "platform/posix_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qvsum {
namespace {

// The target of the link that `name` gives from `folder`; 0 or a failure.
int readTarget(int folder, const char* name, std::string& target) {
  target.resize(256);
  for (;;) {
    ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
    if (length < 0) return -errno;
    // A full buffer is ambiguous: a target of exactly 256 bytes is read again with room for 512.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return 0;
    }
    target.resize(target.size() * 2);  // it may have been cut: ask again with more room
  }
}

bool sameLink(const struct stat& before, const struct stat& after) {
  return S_ISLNK(after.st_mode) && before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
         before.st_uid == after.st_uid && before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
         before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

}  // namespace

#ifdef O_PATH
int readLink(const std::string& name, LinkRead& link) {
  int fd = ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat info;
  int result = ::fstat(fd, &info) == 0 ? 0 : -errno;
  link.isLink = result == 0 && S_ISLNK(info.st_mode);
  if (link.isLink) {
    link.owner = info.st_uid;
    // The empty name makes readlinkat read the link that fd holds, not whatever stands under the
    // name by now.
    result = readTarget(fd, "", link.target);
  }
  ::close(fd);
  return result;
}
#else
int readLink(const std::string& name, LinkRead& link) { return readLinkByName(name, link); }
#endif

int readLinkByName(const std::string& name, LinkRead& link) {
  struct stat before;
  if (::fstatat(AT_FDCWD, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  link.isLink = false;
  if (!S_ISLNK(before.st_mode)) return 0;
  if (int failure = readTarget(AT_FDCWD, name.c_str(), link.target); failure != 0) {
    return failure == -EINVAL ? 0 : failure;  // no link any longer
  }
  struct stat after;
  if (::fstatat(AT_FDCWD, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  // A link changed between the looks gives 0 with isLink false, so the caller opens the name
  // again; target counts only when isLink is true.
  link.isLink = sameLink(before, after);
  link.owner = before.st_uid;
  return 0;
}

std::string linkTarget(const std::string& linkName, const std::string& target) {
  std::string::size_type slash = linkName.find_last_of('/');
  if (target.starts_with('/') || slash == std::string::npos) return target;
  // The slash is kept: "a/b/link" with target "../c" gives "a/b/../c".
  return linkName.substr(0, slash + 1) + target;
}

bool mayBeLink(long long result) {
  if (result == -ELOOP || result == -EMLINK) return true;  // EMLINK: FreeBSD
#ifdef EFTYPE
  if (result == -EFTYPE) return true;  // NetBSD
#endif
  return false;
}

}  // namespace qvsum
