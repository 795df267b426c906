// The parallel map on POSIX threads: the caller and up to threads - 1
// helpers work on a run's items. Helpers sleep on a condition variable
// whenever no item waits for work, and the caller, while it waits for the
// oldest item, works on the waiting ones itself.
//
// Each helper is cheap in memory: a stack of 256 KiB, and (on glibc) no
// malloc arena of its own, so that a run on every processor needs little
// more address space than a run on one. work() must fit in that stack.
// Helpers take no asynchronous signal: their handlers run on the caller.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/parallel_map.h"

namespace qvsum {

class PosixParallelMap final : public ParallelMap {
 public:
  // When the system gives fewer threads than asked, the map works with the
  // ones it got, down to the caller alone. May throw std::bad_alloc.
  explicit PosixParallelMap(std::size_t threads)
      : PosixParallelMap(threads, std::numeric_limits<std::size_t>::max()) {}
  // As if the system refused every helper past the first `helpersAllowed`.
  PosixParallelMap(std::size_t threads, std::size_t helpersAllowed);
  ~PosixParallelMap() override;
  PosixParallelMap(const PosixParallelMap&) = delete;
  PosixParallelMap& operator=(const PosixParallelMap&) = delete;

  std::size_t threads() const override { return helpers_.size() + 1; }

 private:
  void runJob(std::size_t slots, const Job& job) override;
  // The caller's side of a run, up to what ends it: the exception that
  // ends it, or none.
  std::exception_ptr produceAndTake(const Job& job);
  // Whether the oldest item not yet taken (of those produced) is to be
  // taken before the next produce, which may wait.
  bool takeFirst(const Job& job, std::uint64_t taken);
  static void* helperMain(void* map);
  void helperLoop();
  bool itemWaits() const { return started_ < produced_; }
  // Works on the oldest item waiting for work; the lock is let go meanwhile.
  void workOnNext(std::unique_lock<std::mutex>& lock);
  // Works on waiting items, or sleeps, until `ready()`.
  template <class Ready>
  void helpUntil(std::unique_lock<std::mutex>& lock, Ready ready);

  // Guards all below but helpers_; the caller alone writes produced_.
  std::mutex mutex_;
  std::condition_variable itemWaits_;  // helpers sleep on it
  std::condition_variable itemDone_;   // the caller sleeps on it
  bool callerSleeps_ = false;
  bool stopping_ = false;
  const Job* job_ = nullptr;
  std::size_t slots_ = 0;
  // Items of the run so far, counted from 0; item i is in slot i % slots_.
  std::uint64_t produced_ = 0;
  std::uint64_t started_ = 0;  // taken up for work
  std::size_t working_ = 0;    // being worked on now
  std::size_t idle_ = 0;       // helpers waiting for an item
  std::vector<char> done_;     // per slot: its item's work is done

  std::vector<pthread_t> helpers_;
};

}  // namespace qvsum
