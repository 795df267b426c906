// Os on the Windows API. Descriptors are indexes into a table of handles.
// Files are opened with full sharing, so that another program may read a
// log while the tosser writes it; names reach the system as UTF-16 exactly
// as given (platform/win32_text.h), and the system's own rules for names
// apply.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/end_requests.h"
#include "platform/os.h"

namespace qvsum {

class Win32Os final : public Os {
 public:
  Win32Os() = default;
  explicit Win32Os(const EndRequests& endRequests) : endRequests_(&endRequests) {}
  ~Win32Os() override;
  Win32Os(const Win32Os&) = delete;
  Win32Os& operator=(const Win32Os&) = delete;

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
  // The folder's named mutex (platform/win32_folder_lock.h).
  int lockExclusive(int fd, bool wait) override;

 private:
  struct Entry {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE lock = nullptr;  // the folder's mutex, owned
  };
  std::int64_t adopt(HANDLE file);
  HANDLE handleOf(int fd) const;
  // After a call failed: whether to make it again. A call that an end
  // request cut short fails; cut short for no request, it is asked again.
  bool askAgain() const;

  const EndRequests* endRequests_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace qvsum
