// The fault sweep: one realistic run is made cleanly to learn its calls on
// the file services; then it is made again once for every call, with that
// call failing (with each errno the call can meet), and once failing every
// call from there on. Each failed run must end with the error number its
// errno maps to, show the report on the right row, leave no descriptor open
// and leave files that hold everything written before the failure and
// nothing else. Calls whose failure the run gets over by design (the folder
// lock, the look-ups of names, an open that goes on by creating the file or
// by asking with less access) must give exactly the clean run's result.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/run.h"
#include "support/fake_platform.h"
#include "support/faulty_os.h"
#include "support/forwarding_os.h"
#include "support/sweep_fixture.h"
#include "support/temp_dir.h"
#include "support/native_os.h"
#include "textio/error_meanings.h"

namespace qvsum {
namespace {

using testing::FaultyOs;
using testing::OsCall;
using testing::ShortTransfers;
using testing::TestPlatform;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;

// The system codes the sweep injects, one of each class of the mapping,
// with the error number each must end the run with.
struct ErrnoClass {
  int value;
  int errorNumber;
};
#ifdef _WIN32
// Windows gives one code for each error number, so several classes inject the same.
ErrnoClass failureClass(int /*posixErrno*/, int errorNumber) {
  return {testing::systemCodeFor(errorNumber), errorNumber};
}
#else
constexpr ErrnoClass failureClass(int posixErrno, int errorNumber) { return {posixErrno, errorNumber}; }
#endif
const ErrnoClass kNotFound = failureClass(ENOENT, 53), kNotDirectory = failureClass(ENOTDIR, 76),
                 kDenied = failureClass(EACCES, 75), kPermission = failureClass(EPERM, 75),
                 kIsDirectory = failureClass(EISDIR, 75), kReadOnlyFs = failureClass(EROFS, 70),
                 kBusy = failureClass(EBUSY, 70), kTextBusy = failureClass(ETXTBSY, 70),
                 kWouldBlock{testing::heldElsewhereCode(), 70}, kTooManyFiles = failureClass(EMFILE, 67),
                 kNoMemory = failureClass(ENOMEM, 7), kNoSpace = failureClass(ENOSPC, 61),
                 kTooBig = failureClass(EFBIG, 61), kMedia = failureClass(EIO, 72),
                 kNoDevice = failureClass(ENXIO, 68), kInvalid = failureClass(EINVAL, 75),
                 kOverflow = failureClass(EOVERFLOW, 75);

std::vector<ErrnoClass> errnosOfCall(OsCall kind) {
  switch (kind) {
    case OsCall::Open:
      return {kNotFound, kNotDirectory, kDenied, kReadOnlyFs, kTooManyFiles, kNoMemory, kNoSpace,
              kNoDevice, kInvalid};
    case OsCall::Read: return {kMedia, kIsDirectory, kWouldBlock, kInvalid};
    case OsCall::Write: return {kNoSpace, kMedia, kWouldBlock, kPermission, kInvalid};
    case OsCall::Seek: return {kInvalid, kOverflow};
    case OsCall::Truncate: return {kMedia, kTooBig, kPermission, kTextBusy, kInvalid};
    case OsCall::Close: return {kMedia, kNoSpace};
    case OsCall::Unlink: return {kNotFound, kNotDirectory, kDenied, kBusy, kNoMemory, kMedia};
    case OsCall::FileStatus: return {kMedia, kNoMemory, kOverflow};
    case OsCall::PathStatus: return {kNotFound, kDenied, kNoMemory};
    case OsCall::ListDirectory: return {kDenied, kTooManyFiles, kNoMemory};
    case OsCall::Lock: return {kWouldBlock, kInvalid};  // another run holds it, for one poll
    case OsCall::OpenStandardInput: return {kTooManyFiles, kInvalid};
  }
  return {};
}

// What each call can meet from the system, each code once.
std::vector<ErrnoClass> errnosOf(OsCall kind) {
  std::vector<ErrnoClass> distinct;
  for (ErrnoClass failure : errnosOfCall(kind)) {
    auto same = [&](ErrnoClass taken) { return taken.value == failure.value; };
    if (std::none_of(distinct.begin(), distinct.end(), same)) distinct.push_back(failure);
  }
  return distinct;
}

// Failing every call from one on: the held lock is left out, as it would
// wait for ever.
const std::vector<ErrnoClass> kPersistentErrnos = {kNotFound, kDenied, kMedia, kNoSpace, kTooManyFiles};

std::string lastComponent(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct CallRecord {
  OsCall kind;
  std::string name;  // last path component of the file the call is about
  OpenAccess access = OpenAccess::ReadOnly;
  bool create = false;
  std::int64_t result = 0;
  unsigned presentBefore = 0;  // bit i: kListFiles[i] existed before the call
};

unsigned presentListFiles() {
  unsigned present = 0;
  for (std::size_t i = 0; i < std::size(testing::kListFiles); ++i) {
    if (fileExists(std::string(testing::kListFiles[i]))) present |= 1u << i;
  }
  return present;
}

// Sits above the faulty Os and notes every call it is asked, and which
// descriptors are open.
class RecordingOs final : public testing::ForwardingOs {
 public:
  explicit RecordingOs(Os& next) : testing::ForwardingOs(next) {}

  std::vector<CallRecord> calls;
  std::map<int, std::string> openFiles;
  std::map<std::string, std::string> written;  // the bytes the system took, by file

  std::int64_t open(const std::string& path, OpenAccess access, bool create, Links links) override {
    CallRecord& call = note(OsCall::Open, path);
    call.access = access;
    call.create = create;
    std::int64_t fd = call.result = next_.open(path, access, create, links);
    if (fd >= 0) openFiles[static_cast<int>(fd)] = lastComponent(path);
    return fd;
  }
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    CallRecord& call = note(OsCall::Read, fd);
    call.result = next_.read(fd, buffer, size);
    return call.result;
  }
  std::int64_t readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) override {
    CallRecord& call = note(OsCall::Read, fd);
    call.result = next_.readAt(fd, offset, buffer, size);
    return call.result;
  }
  std::int64_t write(int fd, const void* buffer, std::size_t size) override {
    CallRecord& call = note(OsCall::Write, fd);
    call.result = next_.write(fd, buffer, size);
    if (call.result > 0) written[call.name].append(static_cast<const char*>(buffer), static_cast<std::size_t>(call.result));
    return call.result;
  }
  std::int64_t seek(int fd, std::uint64_t offset) override {
    CallRecord& call = note(OsCall::Seek, fd);
    call.result = next_.seek(fd, offset);
    return call.result;
  }
  int truncate(int fd, std::uint64_t length) override {
    CallRecord& call = note(OsCall::Truncate, fd);
    call.result = next_.truncate(fd, length);
    return static_cast<int>(call.result);
  }
  int close(int fd) override {
    CallRecord& call = note(OsCall::Close, fd);
    openFiles.erase(fd);  // the descriptor is given back even when close reports a failure
    return static_cast<int>(call.result = next_.close(fd));
  }
  int unlink(const std::string& path) override {
    CallRecord& call = note(OsCall::Unlink, path);
    call.result = next_.unlink(path);
    return static_cast<int>(call.result);
  }
  int fileStatus(int fd, FileStatus& status) override {
    CallRecord& call = note(OsCall::FileStatus, fd);
    call.result = next_.fileStatus(fd, status);
    return static_cast<int>(call.result);
  }
  int pathStatus(const std::string& path, FileStatus& status) override {
    CallRecord& call = note(OsCall::PathStatus, path);
    call.result = next_.pathStatus(path, status);
    return static_cast<int>(call.result);
  }
  int listDirectory(const std::string& path, std::vector<std::string>& names) override {
    CallRecord& call = note(OsCall::ListDirectory, path);
    call.result = next_.listDirectory(path, names);
    return static_cast<int>(call.result);
  }
  std::int64_t openStandardInput() override {
    CallRecord& call = note(OsCall::OpenStandardInput, "-");
    std::int64_t fd = call.result = next_.openStandardInput();
    if (fd >= 0) openFiles[static_cast<int>(fd)] = "-";
    return fd;
  }
  int lockExclusive(int fd, bool wait) override {
    CallRecord& call = note(OsCall::Lock, fd);
    call.result = next_.lockExclusive(fd, wait);
    return static_cast<int>(call.result);
  }

 private:
  CallRecord& note(OsCall kind, const std::string& path) {
    calls.push_back({kind, lastComponent(path)});
    calls.back().presentBefore = presentListFiles();
    return calls.back();
  }
  CallRecord& note(OsCall kind, int fd) {
    auto found = openFiles.find(fd);
    return note(kind, found == openFiles.end() ? std::string() : found->second);
  }
};

std::string callText(const CallRecord& call) {
  static const char* const kNames[] = {"open", "read", "write", "seek", "truncate", "close",
                                       "unlink", "fstat", "stat", "list", "lock", "stdin"};
  return std::string(kNames[static_cast<int>(call.kind)]) + "(" + call.name + ")";
}

bool isFolderLock(const CallRecord& call) { return call.name == "." || call.kind == OsCall::Lock; }

bool isMeasureOpen(const CallRecord& call) {
  return call.kind == OsCall::Open && !call.create && call.access == OpenAccess::ReadWrite &&
         (call.name == "qv.log" || call.name == "qvs.log");
}

// A failed run, what it left, and what the clean run did before it.
struct Trial {
  RunOutcome outcome;
  std::vector<std::string> screen;
  const Console* console;
  std::map<std::string, std::string> files;  // the intermediate files and the report
  unsigned present = 0;
  std::size_t openDescriptors = 0;
  bool terminalReleased = false;  // given back once, its cursor last shown
  bool typeAheadDiscarded = false;
  bool endRequestPending = false;  // when the run ended
  std::string reportRow;           // the cursor's row, without trailing blanks
  std::string standardError;
};

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The failure's line on the standard error: the report's row, then the file
// the failing call was on (in the letter case the run names it), then what
// the number means.
std::string standardErrorProblem(const Trial& trial, int errorNumber, const std::string& file) {
  std::string prefix = "qvsum: " + trial.reportRow + ": ";
  std::string suffix = ": " + std::string(errorMeaning(errorNumber)) + "\n";
  const std::string& line = trial.standardError;
  bool framed = line.size() >= prefix.size() + suffix.size() && line.starts_with(prefix) && line.ends_with(suffix);
  if (framed && upperCase(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size())) == upperCase(file)) {
    return "";
  }
  return "standard error \"" + line + "\", not naming " + file + "; ";
}

class FaultSweep {
 public:
  // `transfers`: how short every read and write is, in every run.
  explicit FaultSweep(TextFileOptions options, ShortTransfers transfers = ShortTransfers::None)
      : options_(options), transfers_(transfers) {}

  // The clean run: its calls and screen, and a check of its files.
  void learn() {
    clean_ = runOnce([](FaultyOs&, EndRequests&) {}, &cleanCalls_, &cleanWritten_);
    ASSERT_EQ(clean_.outcome.end, RunEnd::Completed);
    ASSERT_EQ(clean_.files[std::string(testing::kReportFile)],
              testing::earlierReport() + testing::tossBlock() + testing::scanBlock());
    ASSERT_EQ(clean_.present, 0u) << "intermediate files left behind";
    ASSERT_EQ(clean_.openDescriptors, 0u);
    for (std::string_view file : testing::kListFiles) {
      ASSERT_EQ(writtenTo(file), testing::completeContent(file)) << file;
    }
  }

  std::size_t callCount() const { return cleanCalls_.size(); }
  const CallRecord& call(std::size_t n) const { return cleanCalls_[n - 1]; }

  // Fails call n (1-based) with `failure`, or every call from n on.
  void failAt(std::size_t n, ErrnoClass failure, bool persistent) {
    Trial trial = runOnce([&](FaultyOs& os, EndRequests&) { os.failCall(n, failure.value, persistent); });
    std::string where = "call " + std::to_string(n) + " " + callText(call(n)) + " errno " +
                        std::to_string(failure.value) + (persistent ? " and every call after" : "");
    ++points_;
    std::optional<int> expected = expectedError(n, failure, persistent);
    bool passed = true;
    if (!expected) {
      passed = sameAsClean(trial, where);
    } else {
      passed = failedWell(trial, n, *expected, persistent, where);
    }
    if (passed) ++passedPoints_;
  }

  // Every read and write short: the run must give exactly the clean files.
  void shortTransfers(ShortTransfers mode) {
    Trial trial = runOnce([&](FaultyOs& os, EndRequests&) { os.setShortTransfers(mode); });
    ++points_;
    if (sameAsClean(trial, "short transfers")) ++passedPoints_;
  }

  // The bytes the clean run handed to the system, in all.
  std::uint64_t bytesWritten() const {
    std::uint64_t total = 0;
    for (const auto& [name, bytes] : cleanWritten_) total += bytes.size();
    return total;
  }

  // A disk with room for `limit` bytes only: the run ends with error 61 and
  // each file holds exactly its part of the first `limit` bytes written.
  void diskFullAt(std::uint64_t limit) {
    Trial trial = runOnce([&](FaultyOs& os, EndRequests&) { os.setDiskSpace(limit); });
    std::string where = "disk full after " + std::to_string(limit) + " bytes";
    ++points_;
    std::map<std::string, std::size_t> kept;  // bytes of each file that fitted
    std::uint64_t room = limit;
    std::size_t failing = 0;                  // the write that met the full disk
    for (std::size_t i = 1; i <= callCount(); ++i) {
      if (call(i).kind != OsCall::Write || call(i).result <= 0) continue;
      std::uint64_t size = static_cast<std::uint64_t>(call(i).result);
      kept[call(i).name] += static_cast<std::size_t>(std::min(size, room));
      if (failing == 0 && size > room) failing = i;
      room -= std::min(size, room);
    }
    std::string problems;
    if (trial.outcome.end != RunEnd::FatalError || trial.outcome.errorNumber != 61) {
      problems += "ended " + std::to_string(static_cast<int>(trial.outcome.end)) + " with error " +
                  std::to_string(trial.outcome.errorNumber) + "; ";
    }
    problems += testing::fatalScreenProblem(*trial.console, clean_.screen, 61);
    if (failing != 0) problems += standardErrorProblem(trial, 61, call(failing).name);
    if (trial.openDescriptors != 0) problems += "descriptors left open; ";
    if (failing != 0 && trial.present != call(failing).presentBefore) problems += "intermediate files changed; ";
    for (const auto& [name, content] : trial.files) {
      std::size_t start = name == testing::kReportFile ? testing::earlierReport().size() : 0;
      if (content != completeFile(name).substr(0, start + kept[name])) problems += name + " not as far as it fitted; ";
    }
    EXPECT_EQ(problems, "") << where;
    if (problems.empty()) ++passedPoints_;
  }

  // Call n (1-based) interrupted by an end request, as a call blocked on a
  // pipe or a stalled device is: the run ends as the request's next text
  // would end it, at once when the call cannot be got over, and never with
  // a fatal error.
  void interruptAt(std::size_t n) {
    Trial trial = runOnce([&](FaultyOs& os, EndRequests& requests) {
      os.failCall(n, testing::interruptionCode());
      os.whenFailing([&requests] { requests.record(SIGTERM); });
    });
    std::string where = "call " + std::to_string(n) + " " + callText(call(n)) + " interrupted";
    ++points_;
    std::string problems;
    // After the last text nothing is left to act on the request: the run
    // is complete, and the request is left for the caller.
    bool completedAfterLastText =
        trial.outcome.end == RunEnd::Completed && trial.screen == clean_.screen && trial.endRequestPending;
    if (!completedAfterLastText && (trial.outcome.end != RunEnd::EndRequested || trial.outcome.signalNumber != SIGTERM)) {
      problems += "ended " + std::to_string(static_cast<int>(trial.outcome.end)) + " with error " +
                  std::to_string(trial.outcome.errorNumber) + "; ";
    }
    bool blankSeen = false;  // rows shown as in the clean run, and nothing after
    for (std::size_t row = 4; row < trial.screen.size(); ++row) {
      bool blank = trial.screen[row].find_first_not_of(' ') == std::string::npos;
      if ((!blank && blankSeen) || (!blank && trial.screen[row] != clean_.screen[row])) {
        problems += "row " + std::to_string(row + 1) + " shows what the clean run did not; ";
      }
      blankSeen = blankSeen || blank;
    }
    if (!trial.screen[3].starts_with("Reading Quorvex Log:")) problems += "row 4 lost its label; ";
    if (trial.openDescriptors != 0) problems += "descriptors left open; ";
    if (!trial.terminalReleased) problems += "terminal not given back; ";
    if (!completedAfterLastText && !trial.typeAheadDiscarded) problems += "typed-ahead keys kept; ";
    if (expectedError(n, ErrnoClass{testing::interruptionCode(), 0}, false) && trial.present != call(n).presentBefore) {
      problems += "intermediate files not as before the call; ";
    }
    for (const auto& [name, content] : trial.files) {
      std::string problem = testing::prefixProblem(content, completeFile(name), atLeast(name, n, false));
      if (!problem.empty()) problems += name + " " + problem + "; ";
    }
    EXPECT_EQ(problems, "") << where;
    if (problems.empty()) ++passedPoints_;
  }

  std::size_t points() const { return points_; }
  std::size_t passedPoints() const { return passedPoints_; }

 private:
  template <typename Arm>
  Trial runOnce(Arm arm, std::vector<CallRecord>* record = nullptr,
                std::map<std::string, std::string>* written = nullptr) {
    WorkingFolder folder;
    testing::prepareSweepFolder();
    testing::NativeOs posix;
    FaultyOs faulty(posix);
    RecordingOs recording(faulty);
    faulty.setShortTransfers(transfers_);
    TestPlatform test(recording);
    arm(faulty, test.endRequests);
    Trial trial;
    run_.emplace(test.platform, options_);
    trial.outcome = run_->execute(testing::kSweepCommandTail);
    trial.console = run_->console();
    trial.screen = testing::screenRows(*trial.console);
    trial.reportRow = trial.screen[static_cast<std::size_t>(trial.console->cursorRow() - 1)];
    trial.reportRow.erase(trial.reportRow.find_last_not_of(' ') + 1);
    trial.standardError = test.startFacts.standardError;
    trial.present = presentListFiles();
    for (std::string_view name : testing::kListFiles) {
      if (fileExists(std::string(name))) trial.files[std::string(name)] = readFile(std::string(name));
    }
    trial.files[std::string(testing::kReportFile)] = readFile(std::string(testing::kReportFile));
    trial.openDescriptors = recording.openFiles.size();
    // Shown last (the hand-over to the shell may move it afterwards).
    const std::string& output = test.terminal.output;
    std::size_t shown = output.rfind(testing::kShowCursorSequence);
    std::size_t hidden = output.rfind("\x1b[?25l");
    trial.terminalReleased = !test.terminal.acquired && test.terminal.releaseCount == 1 && shown != std::string::npos &&
                             (hidden == std::string::npos || hidden < shown);
    trial.typeAheadDiscarded = test.terminal.discardedTypeAhead;
    trial.endRequestPending = test.endRequests.pending();
    if (record) *record = recording.calls;
    if (written) *written = recording.written;
    return trial;
  }

  // The bytes the clean run wrote to a file, in order.
  std::string writtenTo(std::string_view name) const {
    auto found = cleanWritten_.find(std::string(name));
    return found == cleanWritten_.end() ? std::string() : found->second;
  }

  // The error number the run must end with, or none when it gets over the
  // failure and completes.
  std::optional<int> expectedError(std::size_t n, ErrnoClass failure, bool persistent) const {
    if (persistent) {
      for (std::size_t i = n; i <= callCount(); ++i) {
        if (!isFolderLock(call(i))) return failure.errorNumber;
      }
      return std::nullopt;  // only the quiet end of the folder lock is left
    }
    const CallRecord& failing = call(n);
    switch (failing.kind) {
      case OsCall::Lock:
      case OsCall::PathStatus:  // a look-up: the name is then looked for in its folder
        return std::nullopt;
      case OsCall::ListDirectory:
        // Without the listing a name can only be used as given: the log's
        // name is given in capitals and so is not found.
        for (std::size_t i = n + 1; i <= callCount(); ++i) {
          if (call(i).kind == OsCall::Open) {
            return call(i).name == testing::kSweepLogFile ? std::optional<int>(53) : std::nullopt;
          }
        }
        return std::nullopt;
      case OsCall::Open:
        if (isFolderLock(failing) || isMeasureOpen(failing)) return std::nullopt;
        if (!failing.create && failing.access != OpenAccess::ReadOnly && failure.value == kNotFound.value) {
          return std::nullopt;  // the file is then created
        }
        return failure.errorNumber;
      case OsCall::Close:
        if (isFolderLock(failing)) return std::nullopt;
        return failure.errorNumber;
      default: return failure.errorNumber;
    }
  }

  bool sameAsClean(const Trial& trial, const std::string& where) {
    bool same = trial.outcome.end == RunEnd::Completed && trial.files == clean_.files &&
                trial.screen == clean_.screen && trial.console->cursorVisible() &&
                trial.openDescriptors == 0 && trial.terminalReleased;
    EXPECT_TRUE(same) << where << ": the run must complete exactly as the clean one (ended "
                      << static_cast<int>(trial.outcome.end) << ", error " << trial.outcome.errorNumber << ")";
    return same;
  }

  bool failedWell(const Trial& trial, std::size_t n, int expected, bool persistent, const std::string& where) {
    std::string problems;
    if (trial.outcome.end != RunEnd::FatalError || trial.outcome.errorNumber != expected) {
      problems += "ended " + std::to_string(static_cast<int>(trial.outcome.end)) + " with error " +
                  std::to_string(trial.outcome.errorNumber) + ", not " + std::to_string(expected) + "; ";
    }
    problems += testing::fatalScreenProblem(*trial.console, clean_.screen, expected);
    if (!persistent) problems += standardErrorProblem(trial, expected, fileConcerned(n));
    if (trial.openDescriptors != 0) problems += "descriptors left open; ";
    if (!trial.terminalReleased) problems += "terminal not given back; ";
    // Nothing is created or deleted after the failure, nothing before it undone.
    if (trial.present != call(n).presentBefore) {
      problems += "intermediate files " + std::to_string(trial.present) + " not as before the failure (" +
                  std::to_string(call(n).presentBefore) + "); ";
    }
    for (const auto& [name, content] : trial.files) {
      std::string problem = testing::prefixProblem(content, completeFile(name), atLeast(name, n, persistent));
      if (!problem.empty()) problems += name + " " + problem + "; ";
    }
    EXPECT_EQ(problems, "") << where;
    return problems.empty();
  }

  // The file a failure of call n is reported for: the call's own, but a
  // listing of a folder fails the log's opening, which needs it.
  std::string fileConcerned(std::size_t n) const {
    return call(n).kind == OsCall::ListDirectory ? std::string(testing::kSweepLogFile) : call(n).name;
  }

  std::string completeFile(const std::string& name) const {
    if (name == testing::kReportFile) return testing::earlierReport() + testing::tossBlock() + testing::scanBlock();
    return testing::completeContent(name);
  }

  // Index (1-based) of the close of the n-th descriptor opened for writing
  // `name` in the clean run, or 0.
  std::size_t closeOfWriting(const std::string& name, int nth) const {
    std::optional<std::int64_t> fd;
    for (std::size_t i = 1; i <= callCount(); ++i) {
      const CallRecord& c = call(i);
      if (!fd && c.kind == OsCall::Open && c.name == name && c.access != OpenAccess::ReadOnly && c.result >= 0 &&
          !isMeasureOpen(c) && --nth == 0) {
        fd = c.result;
      } else if (fd && c.kind == OsCall::Close && c.name == name) {
        return i;
      }
    }
    return 0;
  }

  // How much of a file the run must have kept when call n failed (with
  // every call after it, when persistent): what was handed to the system
  // before, and what the program had written to it by then, for its final
  // hand-over at the end of the run will have done it unless the file's own
  // writing failed.
  std::size_t atLeast(const std::string& name, std::size_t n, bool persistent) const {
    auto closedBy = [&](int nth) {
      std::size_t close = closeOfWriting(name, nth);
      return close != 0 && (persistent ? close < n : close <= n);
    };
    if (name == testing::kReportFile) {
      std::size_t kept = testing::earlierReport().size();
      if (closedBy(1)) kept += testing::tossBlock().size();
      if (closedBy(2)) kept += testing::scanBlock().size();
      return kept;
    }
    if (closedBy(1)) return completeFile(name).size();
    bool ownWriteFailed = call(n).kind == OsCall::Write && call(n).name == name;
    if (persistent || ownWriteFailed || (name != "qv.log" && name != "qvs.log")) return 0;
    return testing::listEntriesWithin(name, logBytesReadBefore(n)).size();
  }

  // The log bytes the log pass had to hand when call n came: none before
  // both lists are open (the log is read ahead as it is opened).
  std::uint64_t logBytesReadBefore(std::size_t n) const {
    std::uint64_t bytes = 0;
    bool listsOpen = false;
    for (std::size_t i = 1; i < n; ++i) {
      if (call(i).kind == OsCall::Truncate && call(i).name == "qvs.log") listsOpen = true;
      if (call(i).kind == OsCall::Read && call(i).name == testing::kSweepLogFile && call(i).result > 0) {
        bytes += static_cast<std::uint64_t>(call(i).result);
      }
    }
    return listsOpen ? bytes : 0;
  }

  TextFileOptions options_;
  ShortTransfers transfers_;
  std::vector<CallRecord> cleanCalls_;
  std::map<std::string, std::string> cleanWritten_;
  Trial clean_;
  std::optional<Run> run_;
  std::size_t points_ = 0;
  std::size_t passedPoints_ = 0;
};

// Small buffers: many reads and writes (of the log too), flushes in the
// middle of lines and of blocks, a failing write long after the item it
// holds.
constexpr TextFileOptions kSmallBuffers{16, 24, 16};

void sweepEveryCall(TextFileOptions options, bool persistent, const char* label,
                    ShortTransfers transfers = ShortTransfers::None) {
  FaultSweep sweep(options, transfers);
  sweep.learn();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_GT(sweep.callCount(), 40u) << "the run is too small to tell much";
  for (std::size_t n = 1; n <= sweep.callCount(); ++n) {
    for (ErrnoClass failure : persistent ? kPersistentErrnos : errnosOf(sweep.call(n).kind)) {
      sweep.failAt(n, failure, persistent);
    }
  }
  std::cout << label << ": " << sweep.callCount() << " calls, " << sweep.points() << " failure points, "
            << sweep.passedPoints() << " passed" << std::endl;
  ::testing::Test::RecordProperty("failure_points", static_cast<int>(sweep.points()));
  EXPECT_EQ(sweep.passedPoints(), sweep.points());
}

TEST(FaultSweepTest, EachCallFailingOnceEndsTheRunAsItsErrnoMaps) {
  sweepEveryCall(TextFileOptions{}, false, "each call failing once");
}

TEST(FaultSweepTest, EachCallFailingOnceWithSmallBuffers) {
  sweepEveryCall(kSmallBuffers, false, "each call failing once, small buffers");
}

TEST(FaultSweepTest, EveryCallFromOneOnFailing) {
  sweepEveryCall(TextFileOptions{}, true, "every call from one on failing");
}

TEST(FaultSweepTest, EveryCallFromOneOnFailingWithSmallBuffers) {
  sweepEveryCall(kSmallBuffers, true, "every call from one on failing, small buffers");
}

TEST(FaultSweepTest, EachCallFailingOnceAfterShortTransfers) {
  // Writes cut in half: a failure can come after part of a request was taken.
  sweepEveryCall(kSmallBuffers, false, "each call failing once, short transfers", ShortTransfers::Half);
}

TEST(FaultSweepTest, EachCallInterruptedByAnEndRequestEndsTheRunAsTheRequestDoes) {
  for (TextFileOptions options : {TextFileOptions{}, kSmallBuffers}) {
    FaultSweep sweep(options);
    sweep.learn();
    if (HasFatalFailure()) return;
    for (std::size_t n = 1; n <= sweep.callCount(); ++n) sweep.interruptAt(n);
    EXPECT_EQ(sweep.passedPoints(), sweep.points());
  }
}

TEST(FaultSweepTest, DiskFullAtEveryByteKeepsWhatFitted) {
  for (TextFileOptions options : {TextFileOptions{}, kSmallBuffers}) {
    FaultSweep sweep(options);
    sweep.learn();
    if (HasFatalFailure()) return;
    for (std::uint64_t limit = 0; limit < sweep.bytesWritten(); ++limit) sweep.diskFullAt(limit);
    std::cout << "disk full, " << (options.writeBuffer == kSmallBuffers.writeBuffer ? "small" : "default")
              << " buffers: " << sweep.points() << " byte limits, " << sweep.passedPoints() << " passed"
              << std::endl;
    EXPECT_EQ(sweep.passedPoints(), sweep.points());
  }
}

TEST(FaultSweepTest, ShortReadsAndWritesGiveExactlyTheCleanFiles) {
  for (TextFileOptions options : {TextFileOptions{}, kSmallBuffers}) {
    FaultSweep sweep(options);
    sweep.learn();
    if (HasFatalFailure()) return;
    sweep.shortTransfers(ShortTransfers::OneByte);
    sweep.shortTransfers(ShortTransfers::Half);
    EXPECT_EQ(sweep.passedPoints(), 2u);
  }
}

}  // namespace
}  // namespace qvsum
