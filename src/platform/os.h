// The operating system's file services, behind one interface so that tests
// can wrap them (see tests/support/faulty_os.h) and fail any call they choose.
//
// Every call that can fail returns a failure, the negative of the system's
// own code for it (platform/failures.h tells what it means); counts and
// descriptors are returned as non-negative values. A call interrupted while
// an end request is pending fails so (isInterruption): the run is to end.
// Interrupted for any other reason, a call is asked again. A missing file
// and a missing folder on its path fail differently.
//
// A call that waits on another process or a device (opening a FIFO, reading
// a pipe or a terminal, writing to a FIFO, waiting for a lock) gives the
// WhileWaiting hook a turn before it waits and about every tenth of a second
// while it does, and still looks at the end request each time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/while_waiting.h"

namespace qvsum {

struct FileStatus {
  bool isDirectory = false;
  // A plain file on disk, not a device, pipe or socket: only such a file can
  // be cut to a length or positioned.
  bool isRegularFile = false;
  std::uint64_t size = 0;
  // Together they tell one file from another, whatever names reach it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

enum class OpenAccess { ReadOnly, WriteOnly, ReadWrite };

// Whose symbolic links an open goes through, reading or writing.
enum class Links {
  // Any link: a name the user gave is opened as the user named it.
  FollowAny,
  // Only the user's own, every link of the chain: the program's own files,
  // which may lie in a folder other users can write to. A link another user
  // owns fails the open with access denied and its target is left alone.
  // (On POSIX; a Windows port follows the system's own rules for links.)
  OwnOnly,
};

class Os {
 public:
  virtual ~Os() = default;

  // Opens an existing file; with `create`, makes it when it does not exist
  // (On POSIX: mode 0666 less the umask). Returns the descriptor or a failure. `links`
  // says whose links may lead to it: one planted by another user in a folder
  // others can write would make the program write where its owner chose, or
  // read back that user's choice of the runner's files into the report.
  virtual std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) = 0;
  // The process's standard input, for reading, under a descriptor of its
  // own: closing it leaves the standard input open. Returns it or a failure.
  virtual std::int64_t openStandardInput() = 0;
  // One read request; a short count is not an error. 0 at the end.
  virtual std::int64_t read(int fd, void* buffer, std::size_t size) = 0;
  // True when a read of `fd` would not wait, now or once `withinNanos` have
  // passed at most: bytes, the end or a failure are there to be had. A file
  // on disk always is; so is one that cannot tell.
  virtual bool readyToRead(int /*fd*/, std::int64_t /*withinNanos*/) { return true; }
  // One read request at an absolute offset of a file; safe on several
  // threads at once. A file read this way is not read with read() after it.
  virtual std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) = 0;
  // One write request; may write fewer bytes than asked.
  virtual std::int64_t write(int fd, const void* buffer, std::size_t size) = 0;
  // Moves to an absolute offset; returns it or a failure.
  virtual std::int64_t seek(int fd, std::uint64_t offset) = 0;
  virtual int truncate(int fd, std::uint64_t length) = 0;
  virtual int close(int fd) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int fileStatus(int fd, FileStatus& status) = 0;
  // Follows symbolic links, as opening does.
  virtual int pathStatus(const std::string& path, FileStatus& status) = 0;
  // The names in a directory, "." and ".." left out.
  virtual int listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // An exclusive lock on an open folder, held until the descriptor is
  // closed; without `wait`, a failure that isHeldElsewhere when another
  // process holds it.
  virtual int lockExclusive(int fd, bool wait) = 0;

  // The hook the waiting calls give a turn to; none when null. A port whose
  // calls cannot be woken while they wait has nothing to give it.
  virtual void setWhileWaiting(WhileWaiting* /*hook*/) {}
};

}  // namespace qvsum
