// The end request: the one way a user stops a run (Ctrl+C, or the system or
// another program asking it to end). A handler the port installs records
// it; the console acts on it. It is kept as the signal number that stands
// for it (SIGINT for an interrupt, SIGTERM for a request to end).
#pragma once

#include <atomic>

namespace qvsum {

class EndRequests {
 public:
  // Async-signal-safe.
  void record(int signalNumber) noexcept { signal_.store(signalNumber, std::memory_order_relaxed); }
  bool pending() const noexcept { return signal_.load(std::memory_order_relaxed) != 0; }
  // Clears the request and gives the signal that made it (0 when none).
  int take() noexcept { return signal_.exchange(0, std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<int>::is_always_lock_free);
  std::atomic<int> signal_{0};
};

// Routes the system's requests to end to `requests` for the life of the
// process. A call the run is blocked in (a read from a pipe, a write to a
// stalled device) is cut short, so that the run comes back to look: the Os
// asks it again unless a request is pending.
//   On POSIX: SIGINT, SIGTERM and SIGHUP, installed without SA_RESTART, so
//   that a system call they interrupt fails with EINTR; a signal ignored
//   at the start stays ignored.
//   On Windows: Ctrl+C, Ctrl+Break, closing the console, logging off and
//   shutting down; the blocked call is cancelled.
void installEndRequestHandlers(EndRequests& requests);

// Ends the process as the request that `signalNumber` made would have ended
// it, so that the caller (a shell loop, a batch file) sees the run was
// interrupted.
[[noreturn]] void endProcessAsRequested(int signalNumber);

// Whether a request is pending for the requests the handlers record, for
// code that cannot be handed them: the terminal's writes, made from signal
// handlers too. Async-signal-safe.
bool endRequestRecorded() noexcept;

}  // namespace qvsum
