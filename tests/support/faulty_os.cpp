/*
 * Puts each forwarded call through decide first, which records it, checks it against the chosen
 * rules and answers with an errno or 0. A non-zero answer is returned negated, and but for close
 * the wrapped Os never sees that call. Paths are noted per descriptor when a file is opened, so
 * that calls which only know a descriptor can still match a rule by file name. The history, the
 * counters and the path map share one mutex, which is not recursive: pathOf has let go of it
 * before decide takes it.
 */
#include "support/faulty_os.h"

#include <cerrno>

#include "platform/failures.h"

namespace qvsum::testing {
namespace {

// A path without a slash is returned whole, so "-" for the standard input matches its own rule.
std::string lastComponent(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a rule for a file gives to the standard input.
const std::string kStandardInputPath = "-";

}  // namespace

// Clearing the kind makes n count calls of every kind. Counting goes on from the first call ever
// made on this object, not from here, and n = 0 switches the rule off. File rules stay as they
// are.
void FaultyOs::failCall(std::uint64_t n, int errnoValue, bool persistent) {
  nthKind_.reset();
  nth_ = n;
  nthErrno_ = errnoValue;
  persistent_ = persistent;
  tripped_ = false;  // a new rule starts unmet, or a persistent one would fail at once
}

// The kind must be set after failCall, which clears it.
void FaultyOs::failCallOf(OsCall kind, std::uint64_t n, int errnoValue, bool persistent) {
  failCall(n, errnoValue, persistent);
  nthKind_ = kind;
}

// Rules add up and none is ever removed; where several match a call, the last one added decides.
void FaultyOs::failFile(OsCall kind, const std::string& name, int errnoValue, bool writing) {
  fileRules_.push_back({kind, name, errnoValue, writing});
}

int FaultyOs::decide(OsCall kind, const std::string& path, bool writing) {
  std::lock_guard<std::mutex> lock(mutex_);
  history_.push_back(kind);
  std::uint64_t kindIndex = ++countOf_[kind];
  // Both counts already include this call, so they are 1-based: after Open, Read, Read the last
  // call has index 3 among all calls but 2 among reads.
  std::uint64_t index = nthKind_ ? kindIndex : history_.size();
  int result = 0;
  if (!nthKind_ || *nthKind_ == kind) {
    // Only the exact index trips the rule. With n = 3 and persistent set, call 3 trips it and call
    // 4 fails because tripped_ stays true.
    if (nth_ != 0 && (index == nth_ || (persistent_ && tripped_))) {
      tripped_ = true;
      result = nthErrno_;
    }
  }
  // Checked after the n-th call rule, so a matching file rule replaces its errno.
  for (const FileRule& rule : fileRules_) {
    if (rule.kind == kind && rule.name == lastComponent(path) && (!rule.writing || writing)) {
      result = rule.errnoValue;
    }
  }
  if (result != 0) {
    ++failures_;
    // The hook runs with the mutex still held, so it must not make a call on this same FaultyOs,
    // which would lock it again.
    if (whenFailing_) whenFailing_();
  }
  return result;
}

// A request that is not empty never shrinks to 0, since a read of 0 bytes would pass for the end
// of the file. Half turns 5 into 2 and leaves 1 at 1.
std::size_t FaultyOs::shorten(std::size_t size) const {
  switch (short_) {
    case ShortTransfers::None: return size;
    case ShortTransfers::OneByte: return size > 0 ? 1 : 0;
    case ShortTransfers::Half: return size > 1 ? size / 2 : size;
  }
  return size;
}

// An unknown descriptor gives an empty path rather than an error.
std::string FaultyOs::pathOf(int fd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = paths_.find(fd);
  return found == paths_.end() ? std::string() : found->second;
}

std::int64_t FaultyOs::open(const std::string& path, OpenAccess access, bool create, Links links) {
  if (int failure = decide(OsCall::Open, path, access != OpenAccess::ReadOnly)) return -failure;
  std::int64_t fd = next_.open(path, access, create, links);
  if (fd >= 0) remember(static_cast<int>(fd), path);
  return fd;
}

std::int64_t FaultyOs::openStandardInput() {
  if (int failure = decide(OsCall::OpenStandardInput, kStandardInputPath)) return -failure;
  std::int64_t fd = next_.openStandardInput();
  // Remembered under "-", so that later reads of this descriptor meet the rules for that name.
  if (fd >= 0) remember(static_cast<int>(fd), kStandardInputPath);
  return fd;
}

std::int64_t FaultyOs::read(int fd, void* buffer, std::size_t size) {
  if (int failure = decide(OsCall::Read, pathOf(fd))) return -failure;
  return next_.read(fd, buffer, shorten(size));
}

// Counted as a Read, so rules and indexes for that kind cover both ways of reading.
std::int64_t FaultyOs::readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  if (int failure = decide(OsCall::Read, pathOf(fd))) return -failure;
  return next_.readAt(fd, offset, buffer, shorten(size));
}

void FaultyOs::remember(int fd, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  paths_[fd] = path;
}

std::int64_t FaultyOs::write(int fd, const void* buffer, std::size_t size) {
  if (int failure = decide(OsCall::Write, pathOf(fd))) return -failure;
  std::size_t asked = shorten(size);
  // The budget spans all files, and truncating or unlinking gives nothing back. With 10 bytes
  // allowed and 8 written, a write of 5 passes on 2 and the next one is refused. That refusal does
  // not come from decide, so it neither adds to failures_ nor runs the hook.
  if (diskSpace_) {
    if (written_ >= *diskSpace_) return diskFullFailure();
    if (asked > *diskSpace_ - written_) asked = static_cast<std::size_t>(*diskSpace_ - written_);
  }
  std::int64_t count = next_.write(fd, buffer, asked);
  // Adds what the wrapped Os really wrote, which may be less than was asked.
  if (count > 0) written_ += static_cast<std::uint64_t>(count);
  return count;
}

std::int64_t FaultyOs::seek(int fd, std::uint64_t offset) {
  if (int failure = decide(OsCall::Seek, pathOf(fd))) return -failure;
  return next_.seek(fd, offset);
}

int FaultyOs::truncate(int fd, std::uint64_t length) {
  if (int failure = decide(OsCall::Truncate, pathOf(fd))) return -failure;
  return next_.truncate(fd, length);
}

int FaultyOs::close(int fd) {
  // The path is fetched and its entry dropped before the real close: afterwards the system may
  // give the same number to a file another thread opens, and that new entry would be lost.
  std::string path = pathOf(fd);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.erase(fd);
  }
  int failure = decide(OsCall::Close, path);
  int result = next_.close(fd);  // a failed close still gives the descriptor back
  return failure ? -failure : result;
}

int FaultyOs::unlink(const std::string& path) {
  if (int failure = decide(OsCall::Unlink, path)) return -failure;
  return next_.unlink(path);
}

int FaultyOs::fileStatus(int fd, FileStatus& status) {
  if (int failure = decide(OsCall::FileStatus, pathOf(fd))) return -failure;
  return next_.fileStatus(fd, status);
}

int FaultyOs::pathStatus(const std::string& path, FileStatus& status) {
  if (int failure = decide(OsCall::PathStatus, path)) return -failure;
  return next_.pathStatus(path, status);
}

int FaultyOs::listDirectory(const std::string& path, std::vector<std::string>& names) {
  if (int failure = decide(OsCall::ListDirectory, path)) return -failure;
  return next_.listDirectory(path, names);
}

int FaultyOs::lockExclusive(int fd, bool wait) {
  if (int failure = decide(OsCall::Lock, pathOf(fd))) return -failure;
  return next_.lockExclusive(fd, wait);
}

}  // namespace qvsum::testing
