#include "platform/posix_parallel_map.h"

#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <exception>
#include <new>

namespace qvsum {
namespace {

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

}  // namespace qvsum
