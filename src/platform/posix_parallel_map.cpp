#include <pthread.h>
#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/port.h"

namespace qvsum {
namespace {

// The parallel map on POSIX threads: the caller and up to threads - 1
// helpers work on a run's items. Helpers sleep on a condition variable
// whenever no item waits for work, and the caller, while it waits for the
// oldest item, works on the waiting ones itself.
//
// Each helper is cheap in memory: a small stack, and (on glibc) no
// malloc arena of its own, so that a run on every processor needs little
// more address space than a run on one. work() must fit in that stack.
// Helpers take no asynchronous signal: their handlers run on the caller.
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

// What the work on an item needs, with room to spare: it recurses into
// nothing and keeps its buffers on the heap. Small, so that a run on many
// processors reserves hardly more than one on a single processor.
constexpr std::size_t kHelperStackBytes = 64 * 1024;

// On glibc every thread that allocates gets a malloc arena of its own, each
// reserving 64 MiB of address space: under a limit on it (ulimit -v) a run
// on many processors would fail where one on a single processor succeeds.
// The helpers share the first arena instead; work on items hardly
// allocates, so they seldom meet there.
void shareOneMallocArena() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

// Blocks the asynchronous signals on this thread while it lives, so that
// the threads started meanwhile, which inherit the mask, never take one.
// Faults stay open: they belong to the thread that causes them.
class AsynchronousSignalsBlocked {
 public:
  AsynchronousSignalsBlocked() {
    sigset_t signals;
    sigfillset(&signals);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&signals, fault);
    pthread_sigmask(SIG_BLOCK, &signals, &saved_);
  }
  ~AsynchronousSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
  AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

class HelperAttributes {
 public:
  HelperAttributes() {
    pthread_attr_init(&attributes_);
    pthread_attr_setstacksize(&attributes_, std::max<std::size_t>(kHelperStackBytes, PTHREAD_STACK_MIN));
  }
  ~HelperAttributes() { pthread_attr_destroy(&attributes_); }
  HelperAttributes(const HelperAttributes&) = delete;
  HelperAttributes& operator=(const HelperAttributes&) = delete;
  const pthread_attr_t* get() const { return &attributes_; }

 private:
  pthread_attr_t attributes_;
};

}  // namespace

PosixParallelMap::PosixParallelMap(std::size_t threads, std::size_t helpersAllowed) {
  std::size_t wanted = threads > 1 ? threads - 1 : 0;
  if (wanted == 0) return;
  helpers_.reserve(wanted);
  shareOneMallocArena();
  HelperAttributes attributes;
  AsynchronousSignalsBlocked blocked;
  while (helpers_.size() < wanted) {
    pthread_t helper;
    bool allowed = helpers_.size() < helpersAllowed;
    if (!allowed || pthread_create(&helper, attributes.get(), helperMain, this) != 0) break;
    helpers_.push_back(helper);
  }
}

PosixParallelMap::~PosixParallelMap() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  itemWaits_.notify_all();
  for (pthread_t helper : helpers_) pthread_join(helper, nullptr);
}

void PosixParallelMap::runJob(std::size_t slots, const Job& job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_.assign(slots, 0);
    job_ = &job;
    slots_ = slots;
    produced_ = 0;
    started_ = 0;
  }
  std::exception_ptr failure = produceAndTake(job);
  {
    // The items still in flight are the caller's to let go of once run
    // returns: nobody may be at work on them then.
    std::unique_lock<std::mutex> lock(mutex_);
    helpUntil(lock, [this] { return !itemWaits() && working_ == 0; });
    job_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

std::exception_ptr PosixParallelMap::produceAndTake(const Job& job) {
  std::exception_ptr produceFailure;
  bool producing = true;
  for (std::uint64_t taken = 0;; ++taken) {
    while (producing && produced_ - taken < slots_ && !takeFirst(job, taken)) {
      std::size_t slot = static_cast<std::size_t>(produced_ % slots_);
      try {
        producing = job.produce(slot);
      } catch (...) {
        // It ends the run once the items before it are taken.
        produceFailure = std::current_exception();
        producing = false;
      }
      if (!producing) break;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[slot] = 0;
        ++produced_;
      }
      itemWaits_.notify_one();
    }
    if (taken == produced_) return produceFailure;
    std::size_t slot = static_cast<std::size_t>(taken % slots_);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      helpUntil(lock, [this, slot] { return done_[slot] != 0; });
    }
    try {
      // Item by item, a stop or a failure here comes before any later
      // produce, whatever that did.
      if (!job.take(slot)) return nullptr;
    } catch (...) {
      return std::current_exception();
    }
  }
}

bool PosixParallelMap::takeFirst(const Job& job, std::uint64_t taken) {
  return taken < produced_ && job.produceMayWait(0);
}

void* PosixParallelMap::helperMain(void* map) {
  static_cast<PosixParallelMap*>(map)->helperLoop();
  return nullptr;
}

void PosixParallelMap::helperLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    itemWaits_.wait(lock, [this] { return stopping_ || itemWaits(); });
    --idle_;
    if (stopping_) return;  // only ever between runs
    workOnNext(lock);
  }
}

void PosixParallelMap::workOnNext(std::unique_lock<std::mutex>& lock) {
  std::size_t slot = static_cast<std::size_t>(started_++ % slots_);
  ++working_;
  const Job& job = *job_;
  lock.unlock();
  job.work(slot);
  lock.lock();
  --working_;
  done_[slot] = 1;
  if (callerSleeps_) itemDone_.notify_one();
}

template <class Ready>
void PosixParallelMap::helpUntil(std::unique_lock<std::mutex>& lock, Ready ready) {
  while (!ready()) {
    // The caller makes and takes the items: it takes up an item only when no
    // helper is free for it.
    if (itemWaits() && produced_ - started_ > idle_) {
      workOnNext(lock);
      continue;
    }
    callerSleeps_ = true;
    itemDone_.wait(lock);
    callerSleeps_ = false;
  }
}

std::unique_ptr<ParallelMap> makeParallelMap(std::size_t most) {
  try {
    return std::make_unique<PosixParallelMap>(std::min(usableProcessors(), std::max<std::size_t>(most, 1)));
  } catch (const std::bad_alloc&) {
    return std::make_unique<SerialMap>();
  }
}

std::unique_ptr<ParallelMap> makeThreadedMap(std::size_t threads, std::size_t helpersAllowed) {
  return std::make_unique<PosixParallelMap>(threads, helpersAllowed);
}

}  // namespace qvsum
