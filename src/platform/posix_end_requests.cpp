#include <signal.h>
#include <unistd.h>

#include "platform/port.h"

namespace qvsum {
namespace {

EndRequests* target = nullptr;

extern "C" void recordEndRequest(int signalNumber) {
  if (target != nullptr) target->record(signalNumber);
}

}  // namespace

void installEndRequestHandlers(EndRequests& requests) {
  target = &requests;
  struct sigaction action = {};
  action.sa_handler = recordEndRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call must come back to look
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored at start stays ignored, as the caller wanted: a
    // shell starts background jobs with SIGINT ignored, nohup SIGHUP.
    struct sigaction before;
    if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

void endProcessAsRequested(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);  // only when the signal could not end it
}

bool endRequestRecorded() noexcept { return target != nullptr && target->pending(); }

// A write to a pipe whose reader has gone, or past the file-size limit,
// would kill the process on the spot, the terminal still taken: ignored,
// the write fails and the run ends with its error number like any other.
void letFailedWritesReturn() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace qvsum
