#include "platform/posix_wakeups.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <sys/syscall.h>

#include <cerrno>
#include <mutex>

namespace qvsum {
namespace {

#if defined(SIGEV_THREAD_ID) && !defined(sigev_notify_thread_id)
#define sigev_notify_thread_id _sigev_un._tid  // the name older C libraries give it
#endif

constexpr int kWakeUpSignal = SIGALRM;
constexpr long kWakeUpNanos = 100'000'000;

extern "C" void onWakeUp(int) {}  // its only work is to interrupt the call

void installWakeUpHandler() {
  struct sigaction action = {};
  action.sa_handler = onWakeUp;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the waiting call must come back
  sigaction(kWakeUpSignal, &action, nullptr);
}

// The waiting thread's own timer, made at its first wait: a timer of the
// process would wake whichever thread takes the signal, not the one that
// waits.
class ThreadTimer {
 public:
  ThreadTimer() {
    static std::once_flag installed;
    std::call_once(installed, installWakeUpHandler);
    // The signal may have come blocked from the parent; this thread takes it.
    sigset_t wakeUp;
    sigemptyset(&wakeUp);
    sigaddset(&wakeUp, kWakeUpSignal);
    pthread_sigmask(SIG_UNBLOCK, &wakeUp, nullptr);

    struct sigevent event = {};
    event.sigev_signo = kWakeUpSignal;
#if defined(SIGEV_THREAD_ID)
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_notify_thread_id = static_cast<pid_t>(::syscall(SYS_gettid));
#else
    event.sigev_notify = SIGEV_SIGNAL;  // the other threads are to block it
#endif
    made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  }
  ~ThreadTimer() {
    if (made_) ::timer_delete(timer_);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

  bool set(long nanos) {
    if (!made_) return false;
    struct itimerspec every = {};
    every.it_interval.tv_nsec = nanos;
    every.it_value.tv_nsec = nanos;
    return ::timer_settime(timer_, 0, &every, nullptr) == 0;
  }

 private:
  timer_t timer_{};
  bool made_ = false;
};

ThreadTimer& threadTimer() {
  thread_local ThreadTimer timer;
  return timer;
}

}  // namespace

WakeUps::WakeUps() {
  int savedErrno = errno;
  armed_ = threadTimer().set(kWakeUpNanos);
  errno = savedErrno;
}

WakeUps::~WakeUps() {
  if (!armed_) return;
  int savedErrno = errno;
  threadTimer().set(0);
  errno = savedErrno;
}

}  // namespace qvsum
