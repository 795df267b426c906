// One file held in memory, served through the file services as a pipe or a
// slow disk would: each read gives at most the next of two caps (the
// reads alternate between them), and one chosen read may fail with EIO.
// Reading on after the end was seen (a read gave 0 bytes, or a 0x1A came)
// is a fault here: on a terminal or a pipe such a read would wait.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/os.h"

namespace qvsum::fuzz {

struct MemoryReads {
  std::size_t caps[2] = {0, 0};  // 0: no cap
  int failingRead = -1;          // counted from 0; -1: none fails
};

class MemoryOs final : public Os {
 public:
  static constexpr int kFd = 3;
  static constexpr std::string_view kName = "memory.log";

  MemoryOs(std::string_view file, MemoryReads reads) : file_(file), reads_(reads) {}

  // The bytes the reads have given so far.
  std::size_t delivered() const { return position_; }
  bool readFailed() const { return failed_; }

  std::int64_t open(const std::string& path, OpenAccess access, bool, Links) override {
    if (path != kName) return -ENOENT;
    return access == OpenAccess::ReadOnly ? kFd : -EACCES;
  }
  std::int64_t openStandardInput() override { return -EBADF; }
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    check(fd == kFd, "a read on an unknown descriptor");
    check(size > 0, "a read of 0 bytes, which cannot tell the end from a line");
    check(!ended_, "a read after the end of the file was seen");
    check(!failed_, "a read after a failed read");
    if (static_cast<int>(calls_) == reads_.failingRead) {
      failed_ = true;
      return -EIO;
    }
    std::size_t cap = reads_.caps[calls_++ % 2];
    std::size_t count = std::min(size, file_.size() - position_);
    if (cap > 0 && count > cap) count = cap;
    std::memcpy(buffer, file_.data() + position_, count);
    position_ += count;
    ended_ = count == 0 || std::memchr(buffer, 0x1A, count) != nullptr;
    return static_cast<std::int64_t>(count);
  }
  // At an offset: the same caps and the same failing read, counted with the
  // others; nothing is checked of what was seen before.
  std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) override {
    check(fd == kFd, "a read on an unknown descriptor");
    check(size > 0, "a read of 0 bytes, which cannot tell the end from a line");
    if (static_cast<int>(calls_) == reads_.failingRead) {
      ++calls_;
      failed_ = true;
      return -EIO;
    }
    std::size_t cap = reads_.caps[calls_++ % 2];
    std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, file_.size()));
    std::size_t count = std::min(size, file_.size() - from);
    if (cap > 0 && count > cap) count = cap;
    std::memcpy(buffer, file_.data() + from, count);
    return static_cast<std::int64_t>(count);
  }
  std::int64_t write(int, const void*, std::size_t) override { return -EBADF; }
  std::int64_t seek(int, std::uint64_t) override { return -ESPIPE; }
  int truncate(int, std::uint64_t) override { return -EBADF; }
  int close(int) override { return 0; }
  int unlink(const std::string&) override { return -EACCES; }
  int fileStatus(int fd, FileStatus& status) override {
    if (fd != kFd) return -EBADF;
    status = regularFile();
    return 0;
  }
  int pathStatus(const std::string& path, FileStatus& status) override {
    if (path != kName) return -ENOENT;
    status = regularFile();
    return 0;
  }
  int listDirectory(const std::string&, std::vector<std::string>& names) override {
    names.assign(1, std::string(kName));
    return 0;
  }
  int lockExclusive(int, bool) override { return 0; }

 private:
  FileStatus regularFile() const {
    FileStatus status;
    status.isRegularFile = true;
    status.size = file_.size();
    return status;
  }

  std::string_view file_;
  MemoryReads reads_;
  std::size_t position_ = 0;
  std::size_t calls_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace qvsum::fuzz
