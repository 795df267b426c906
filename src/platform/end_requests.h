// The end request: the one way a user stops a run (Ctrl+C, or SIGTERM/SIGHUP
// from elsewhere). A signal handler records it; the console acts on it.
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

// Routes SIGINT, SIGTERM and SIGHUP to `requests` for the life of the process.
// A system call they interrupt is not restarted by itself: it fails with
// EINTR, so that a run blocked on a pipe or a stalled device can still end
// (PosixOs asks again unless a request is pending).
void installEndRequestHandlers(EndRequests& requests);

// Ends the process as the request that `signalNumber` made would have ended
// it, so that the caller (a shell loop) sees the run was interrupted.
[[noreturn]] void endProcessAsRequested(int signalNumber);

// Whether a request is pending for the requests the handlers record, for
// code that cannot be handed them: the terminal's writes, made from signal
// handlers too. Async-signal-safe.
bool endRequestRecorded() noexcept;

}  // namespace qvsum
