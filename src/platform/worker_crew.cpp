#include "platform/worker_crew.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvsum {
namespace {

// How long a helper stays awake for the next job, and how long the caller
// waits awake for a part: jobs come every fraction of a millisecond while
// there is work.
constexpr std::chrono::microseconds kAwake{500};

void relax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until `ready()` or the time is up; gives whether it was ready.
template <class Ready>
bool spinUntil(Ready ready) {
  auto until = std::chrono::steady_clock::now() + kAwake;
  for (;;) {
    for (int i = 0; i < 256; ++i) {
      if (ready()) return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

// Blocks the asynchronous signals on this thread for its life, so that the
// threads started meanwhile never take one.
class AsynchronousSignalsBlocked {
 public:
  AsynchronousSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~AsynchronousSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
  AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

std::size_t WorkerCrew::usefulSize(std::size_t most) {
  std::size_t processors = std::thread::hardware_concurrency();
#if defined(__linux__)
  cpu_set_t allowed;  // those this process may run on, when fewer
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) processors = static_cast<std::size_t>(CPU_COUNT(&allowed));
#endif
  return std::clamp<std::size_t>(processors, 1, std::max<std::size_t>(most, 1));
}

WorkerCrew::WorkerCrew(std::size_t size, std::size_t mostParts)
    : done_(new std::atomic<std::uint64_t>[std::max<std::size_t>(mostParts, 1)]) {
  for (std::size_t i = 0; i < mostParts; ++i) done_[i].store(0, std::memory_order_relaxed);
  AsynchronousSignalsBlocked blocked;
  try {
    helpers_.reserve(size);
    for (std::size_t i = 1; i < size; ++i) helpers_.emplace_back([this] { helperLoop(); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started, and the caller, do the work.
  } catch (const std::bad_alloc&) {
    stopHelpers();
    throw;
  }
}

WorkerCrew::~WorkerCrew() {
  finish();
  stopHelpers();
}

void WorkerCrew::stopHelpers() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  jobCame_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
}

void WorkerCrew::startParts(std::size_t parts, void* context, PartCall call) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_ = context;
  call_ = call;
  parts_ = parts;
  nextPart_ = 0;
  job_.fetch_add(1, std::memory_order_release);
  jobCame_.notify_all();
}

bool WorkerCrew::takePart() {
  std::size_t index;
  std::uint64_t job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (nextPart_ >= parts_) return false;
    index = nextPart_++;
    job = job_.load(std::memory_order_relaxed);
  }
  call_(context_, index);
  done_[index].store(job, std::memory_order_release);
  return true;
}

void WorkerCrew::waitFor(std::size_t index) {
  std::uint64_t job = job_.load(std::memory_order_relaxed);
  auto isDone = [&] { return done_[index].load(std::memory_order_acquire) == job; };
  while (!isDone()) {
    // With helpers, the caller has its own work between waits.
    if (helpers_.empty() && takePart()) continue;
    // Taken by a helper, which is at it: it cannot take long.
    while (!spinUntil(isDone)) std::this_thread::yield();
  }
}

void WorkerCrew::finish() noexcept {
  std::size_t parts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    parts = parts_;
  }
  for (std::size_t i = 0; i < parts; ++i) waitFor(i);
}

void WorkerCrew::helperLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    auto jobCame = [&] { return job_.load(std::memory_order_acquire) != seen; };
    if (!spinUntil(jobCame)) {
      std::unique_lock<std::mutex> lock(mutex_);
      jobCame_.wait(lock, [&] { return stopping_ || jobCame(); });
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      seen = job_.load(std::memory_order_relaxed);
    }
    while (takePart()) {
    }
  }
}

}  // namespace qvsum
