// An Os that forwards to another and fails the calls a test chooses: the
// N-th call of all, or the N-th call of one kind, or every call of a kind on
// one file; optionally every call from then on. It can also make every read
// and write short, and give a disk only so many bytes before it is full.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "support/forwarding_os.h"

namespace qvsum::testing {

// The code this system's own calls fail with for the program's error
// number, as the calls below take it: a sweep that injects it means the
// same failure on every system.
inline int systemCodeFor(int errorNumber) { return static_cast<int>(-failureForErrorNumber(errorNumber)); }

// The codes of the failures no error number stands for, found by the port's
// own test of each: a call an end request interrupted, and a lock another
// process holds.
inline int systemCodeWhere(bool (*means)(std::int64_t)) {
  for (int code = 1; code <= 0xFFFF; ++code) {
    if (means(-static_cast<std::int64_t>(code))) return code;
  }
  return 0;
}
inline int interruptionCode() { return systemCodeWhere(isInterruption); }
inline int heldElsewhereCode() { return systemCodeWhere(isHeldElsewhere); }

enum class OsCall {
  Open, Read, Write, Seek, Truncate, Close, Unlink, FileStatus, PathStatus, ListDirectory, Lock,
  OpenStandardInput,
};

enum class ShortTransfers { None, OneByte, Half };

class FaultyOs final : public ForwardingOs {
 public:
  explicit FaultyOs(Os& real) : ForwardingOs(real) {}

  // The n-th call (1-based) fails with errnoValue; with `persistent`, every
  // call after it as well.
  void failCall(std::uint64_t n, int errnoValue, bool persistent = false);
  // The same, counting only calls of one kind.
  void failCallOf(OsCall kind, std::uint64_t n, int errnoValue, bool persistent = false);
  // Every call of `kind` on a file whose last path component is `name`
  // (for Open: only those asking for write access when `writing`). The
  // standard input goes by the name "-".
  void failFile(OsCall kind, const std::string& name, int errnoValue, bool writing = false);
  void setShortTransfers(ShortTransfers mode) { short_ = mode; }
  // Writes beyond this many bytes in all are refused with ENOSPC, after the
  // part that fits has been written.
  void setDiskSpace(std::uint64_t bytes) { diskSpace_ = bytes; }
  // Run as each failure is made, before the call returns (to record the end
  // request that an EINTR stands for, say).
  void whenFailing(std::function<void()> action) { whenFailing_ = std::move(action); }

  std::uint64_t calls() const { return history_.size(); }
  const std::vector<OsCall>& history() const { return history_; }
  std::uint64_t failures() const { return failures_; }

  std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) override;
  std::int64_t openStandardInput() override;
  std::int64_t read(int fd, void* buffer, std::size_t size) override;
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

 private:
  struct FileRule {
    OsCall kind;
    std::string name;
    int errnoValue;
    bool writing;
  };
  // 0, or the errno this call must fail with.
  int decide(OsCall kind, const std::string& path, bool writing = false);
  std::size_t shorten(std::size_t size) const;
  std::string pathOf(int fd) const;
  void remember(int fd, const std::string& path);

  std::vector<OsCall> history_;
  std::map<OsCall, std::uint64_t> countOf_;
  std::optional<OsCall> nthKind_;
  std::uint64_t nth_ = 0;
  int nthErrno_ = 0;
  bool persistent_ = false;
  bool tripped_ = false;
  std::vector<FileRule> fileRules_;
  ShortTransfers short_ = ShortTransfers::None;
  std::optional<std::uint64_t> diskSpace_;
  std::uint64_t written_ = 0;
  std::map<int, std::string> paths_;
  std::uint64_t failures_ = 0;
  std::function<void()> whenFailing_;
  // Reads at an offset come from several threads at once.
  mutable std::mutex mutex_;
};

}  // namespace qvsum::testing
