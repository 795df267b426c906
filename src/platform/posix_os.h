// Os on POSIX system calls.
#pragma once

#include "platform/end_requests.h"
#include "platform/os.h"

namespace qvsum {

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

}  // namespace qvsum
