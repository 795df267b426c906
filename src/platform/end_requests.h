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

// Routes SIGINT, SIGTERM and SIGHUP to `requests` for the life of the process
// (SA_RESTART: no system call is broken by them).
void installEndRequestHandlers(EndRequests& requests);

}  // namespace qvsum
