#include <windows.h>

#include <vector>

#include "platform/port.h"
#include "platform/win32_folder_lock.h"
#include "platform/win32_text.h"

namespace qvsum {
namespace {

// Os on the Windows API. Descriptors are indexes into a table of handles.
// Files are opened with full sharing, so that another program may read a
// log while the tosser writes it; names reach the system as UTF-16 exactly
// as given (platform/win32_text.h), and the system's own rules for names
// apply.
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

constexpr DWORD kFullSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Folders open too (the folder lock, a log name that names a folder).
constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
constexpr DWORD kMostPerCall = 1u << 30;

std::int64_t failure() { return -static_cast<std::int64_t>(GetLastError()); }
int failureCode() { return static_cast<int>(failure()); }
// A name that cannot reach the system unchanged reaches it not at all.
constexpr int kUnpassableName = -static_cast<int>(ERROR_INVALID_NAME);

void fill(const BY_HANDLE_FILE_INFORMATION& info, DWORD type, FileStatus& status) {
  status.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.isRegularFile = type == FILE_TYPE_DISK && !status.isDirectory;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status.device = info.dwVolumeSerialNumber;
  status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

int statusOf(HANDLE file, FileStatus& status) {
  DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK) {  // a device or pipe: no information to ask for
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return failureCode();
    status = FileStatus{};
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return failureCode();
  fill(info, type, status);
  return 0;
}

}  // namespace

Win32Os::~Win32Os() {
  for (std::size_t fd = 0; fd < entries_.size(); ++fd) {
    if (entries_[fd].file != INVALID_HANDLE_VALUE) close(static_cast<int>(fd));
  }
}

bool Win32Os::askAgain() const {
  return GetLastError() == ERROR_OPERATION_ABORTED && (endRequests_ == nullptr || !endRequests_->pending());
}

std::int64_t Win32Os::adopt(HANDLE file) {
  for (std::size_t fd = 0; fd < entries_.size(); ++fd) {
    if (entries_[fd].file == INVALID_HANDLE_VALUE) {
      entries_[fd].file = file;
      return static_cast<std::int64_t>(fd);
    }
  }
  entries_.push_back({file, nullptr});
  return static_cast<std::int64_t>(entries_.size() - 1);
}

HANDLE Win32Os::handleOf(int fd) const {
  if (fd < 0 || static_cast<std::size_t>(fd) >= entries_.size()) return INVALID_HANDLE_VALUE;
  return entries_[static_cast<std::size_t>(fd)].file;
}

// Links are not told apart: making a symbolic link on Windows takes a
// privilege that an ordinary user lacks, so no other user plants one.
std::int64_t Win32Os::open(const std::string& path, OpenAccess access, bool create, Links) {
  DWORD rights = 0;
  switch (access) {
    case OpenAccess::ReadOnly: rights = GENERIC_READ; break;
    case OpenAccess::WriteOnly: rights = GENERIC_WRITE; break;
    case OpenAccess::ReadWrite: rights = GENERIC_READ | GENERIC_WRITE; break;
  }
  std::wstring name;
  if (!wideFromProgramText(path, name)) return kUnpassableName;
  HANDLE file = CreateFileW(name.c_str(), rights, kFullSharing, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                            kOpenFlags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure();
  return adopt(file);
}

std::int64_t Win32Os::openStandardInput() {
  HANDLE process = GetCurrentProcess();
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return -static_cast<std::int64_t>(ERROR_INVALID_HANDLE);
  if (!DuplicateHandle(process, input, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return failure();
  return adopt(copy);
}

std::int64_t Win32Os::read(int fd, void* buffer, std::size_t size) {
  HANDLE file = handleOf(fd);
  DWORD asked = size > kMostPerCall ? kMostPerCall : static_cast<DWORD>(size);
  for (;;) {
    DWORD count = 0;
    if (ReadFile(file, buffer, asked, &count, nullptr)) return count;
    // The writing end of a pipe went away: that is its end.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    if (!askAgain()) return failure();
  }
}

// A pipe tells what waits in it; a console or another device cannot be
// asked without waiting, so it is taken as one that may wait. Asked now.
bool Win32Os::readyToRead(int fd, std::int64_t /*withinNanos*/) {
  HANDLE file = handleOf(fd);
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK: return true;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      return !PeekNamedPipe(file, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0;  // its end, or bytes
    }
    default: return false;
  }
}

std::int64_t Win32Os::readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  HANDLE file = handleOf(fd);
  DWORD asked = size > kMostPerCall ? kMostPerCall : static_cast<DWORD>(size);
  for (;;) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    if (ReadFile(file, buffer, asked, &count, &at)) return count;
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    if (!askAgain()) return failure();
  }
}

std::int64_t Win32Os::write(int fd, const void* buffer, std::size_t size) {
  HANDLE file = handleOf(fd);
  DWORD asked = size > kMostPerCall ? kMostPerCall : static_cast<DWORD>(size);
  for (;;) {
    DWORD count = 0;
    if (WriteFile(file, buffer, asked, &count, nullptr)) return count;
    if (!askAgain()) return failure();
  }
}

std::int64_t Win32Os::seek(int fd, std::uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  LARGE_INTEGER reached;
  if (!SetFilePointerEx(handleOf(fd), distance, &reached, FILE_BEGIN)) return failure();
  return reached.QuadPart;
}

// Windows cuts a file at its position: the position is kept around it.
int Win32Os::truncate(int fd, std::uint64_t length) {
  HANDLE file = handleOf(fd);
  LARGE_INTEGER zero{};
  LARGE_INTEGER position;
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return failureCode();
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return failureCode();
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return failureCode();
  return 0;
}

int Win32Os::close(int fd) {
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return -static_cast<int>(ERROR_INVALID_HANDLE);
  Entry& entry = entries_[static_cast<std::size_t>(fd)];
  if (entry.lock != nullptr) {
    ReleaseMutex(entry.lock);
    CloseHandle(entry.lock);
    entry.lock = nullptr;
  }
  entry.file = INVALID_HANDLE_VALUE;
  return CloseHandle(file) ? 0 : failureCode();
}

int Win32Os::unlink(const std::string& path) {
  std::wstring name;
  if (!wideFromProgramText(path, name)) return kUnpassableName;
  return DeleteFileW(name.c_str()) ? 0 : failureCode();
}

int Win32Os::fileStatus(int fd, FileStatus& status) { return statusOf(handleOf(fd), status); }

int Win32Os::pathStatus(const std::string& path, FileStatus& status) {
  std::wstring name;
  if (!wideFromProgramText(path, name)) return kUnpassableName;
  HANDLE file = CreateFileW(name.c_str(), 0, kFullSharing, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failureCode();
  int result = statusOf(file, status);
  CloseHandle(file);
  return result;
}

int Win32Os::listDirectory(const std::string& path, std::vector<std::string>& names) {
  std::wstring pattern;
  if (!wideFromProgramText(path, pattern)) return kUnpassableName;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  names.clear();
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : failureCode();
  int result = 0;
  try {
    do {
      std::wstring_view name(found.cFileName);
      if (name != L"." && name != L"..") names.push_back(programTextFromWide(name));
    } while (FindNextFileW(search, &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) result = failureCode();
  } catch (...) {
    FindClose(search);
    throw;
  }
  FindClose(search);
  return result;
}

int Win32Os::lockExclusive(int fd, bool wait) {
  DWORD failure = 0;
  HANDLE mutex = takeFolderLock(handleOf(fd), wait, failure);
  if (mutex == nullptr) return -static_cast<int>(failure);
  entries_[static_cast<std::size_t>(fd)].lock = mutex;
  return 0;
}

std::unique_ptr<Os> makeSystemOs() { return std::make_unique<Win32Os>(); }
std::unique_ptr<Os> makeSystemOs(const EndRequests& endRequests) { return std::make_unique<Win32Os>(endRequests); }

}  // namespace qvsum
