// An Os that hands every call on to another: tests derive from it and
// override only the calls they watch or change.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"

namespace qvsum::testing {

class ForwardingOs : public Os {
 public:
  explicit ForwardingOs(Os& next) : next_(next) {}
  // Made on another forwarding Os (a test's NativeOs, say), it forwards to
  // that one, which may not be made yet: never a copy of where it forwards.
  explicit ForwardingOs(ForwardingOs& next) : next_(next) {}

  std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) override {
    return next_.open(path, access, create, links);
  }
  std::int64_t openStandardInput() override { return next_.openStandardInput(); }
  std::int64_t read(int fd, void* buffer, std::size_t size) override { return next_.read(fd, buffer, size); }
  bool readyToRead(int fd, std::int64_t withinNanos) override { return next_.readyToRead(fd, withinNanos); }
  std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) override {
    return next_.readAt(fd, offset, buffer, size);
  }
  std::int64_t write(int fd, const void* buffer, std::size_t size) override { return next_.write(fd, buffer, size); }
  std::int64_t seek(int fd, std::uint64_t offset) override { return next_.seek(fd, offset); }
  int truncate(int fd, std::uint64_t length) override { return next_.truncate(fd, length); }
  int close(int fd) override { return next_.close(fd); }
  int unlink(const std::string& path) override { return next_.unlink(path); }
  int fileStatus(int fd, FileStatus& status) override { return next_.fileStatus(fd, status); }
  int pathStatus(const std::string& path, FileStatus& status) override { return next_.pathStatus(path, status); }
  int listDirectory(const std::string& path, std::vector<std::string>& names) override {
    return next_.listDirectory(path, names);
  }
  int lockExclusive(int fd, bool wait) override { return next_.lockExclusive(fd, wait); }
  void setWhileWaiting(WhileWaiting* hook) override { next_.setWhileWaiting(hook); }

 protected:
  Os& next_;
};

}  // namespace qvsum::testing
