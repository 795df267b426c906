#include "run/run.h"

#include <new>

#include "platform/failures.h"
#include "run/command_options.h"
#include "run/kind_phases.h"
#include "run/log_name.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/pause.h"
#include "base/program_identity.h"

namespace qvsum {
namespace {

constexpr std::string_view kLogLabel = "Reading Quorvex Log: ";
constexpr int kLabelRow = 4;
constexpr std::int64_t kLockPollNanos = 50'000'000;

// The run's turn in the calls that wait, for as long as it lives.
class WaitingHook {
 public:
  WaitingHook(Os& os, WhileWaiting& hook) : os_(os) { os_.setWhileWaiting(&hook); }
  ~WaitingHook() { os_.setWhileWaiting(nullptr); }
  WaitingHook(const WaitingHook&) = delete;
  WaitingHook& operator=(const WaitingHook&) = delete;

 private:
  Os& os_;
};

}  // namespace

Run::Run(Platform& platform, TextFileOptions fileOptions)
    : platform_(platform), files_(platform.os, fileOptions) {}

RunOutcome Run::execute(std::string_view commandTail) {
  StartFacts& start = platform_.startFacts;
  if (CommandRequest request = commandRequestFrom(commandTail, platform_.os); request != CommandRequest::Run) {
    return answer(request);
  }
  if (!start.operatingSystemSupported()) {
    start.writeStandardOutput("No DOS 2.0+");
    return {RunEnd::Refused};
  }
  Terminal& terminal = platform_.terminal;
  if (!start.startMemoryAvailable() || !makeScreen(terminal.size())) {
    start.writeStandardOutput("Program too big");
    return {RunEnd::Refused};
  }
  if (platform_.endRequests.pending()) {  // recorded before the run: nothing is shown
    int signalNumber = platform_.endRequests.take();
    terminal.release(true);
    return {RunEnd::EndRequested, 0, signalNumber};
  }

  terminal.acquire();
  WaitingHook waitingHook(platform_.os, *this);
  RunOutcome outcome;
  bool discardTypeAhead = false;
  try {
    try {
      std::string logName = logNameFrom(commandTail);
      banner();
      lockFolder();
      LogCounts counts = LogPass::run(files_, logName, *progress_, platform_.parallelMap);
      progress_->sync();
      PhaseActions actions{[this](std::string_view text) { showLine(text); },
                           [this](Location location) { pause(location); }};
      runKindPhases(files_, platform_.clock, platform_.parallelMap, actions, counts, start.randomSeed());
      closing();
    } catch (const std::bad_alloc&) {
      fatalError(error::kOutOfMemory, Location::RunOutOfMemory);
    }
  } catch (const FatalError& failure) {
    progress_->sync();
    console_->showFatalReport(failure.errorNumber, failure.location);
    copyReportToStandardError(failure);
    outcome = {RunEnd::FatalError, failure.errorNumber};
  } catch (const EndRequested&) {
    progress_->sync();
    outcome = {RunEnd::EndRequested};
    discardTypeAhead = true;
  }
  // Still pending while the files are closed and the screen is finished: a
  // flush that waits on a stalled FIFO, or a paint on a terminal that takes
  // nothing, gives up instead of holding the run.
  files_.closeAllQuietly();
  if (folderLock_ >= 0) platform_.os.close(folderLock_);
  folderLock_ = -1;
  console_->finish();
  terminal.release(discardTypeAhead);
  if (outcome.end == RunEnd::EndRequested) outcome.signalNumber = platform_.endRequests.take();
  return outcome;
}

// The screen model is part of what a run needs to start: a terminal so
// large that it cannot be had refuses the start like any other shortage.
bool Run::makeScreen(ScreenSize size) {
  try {
    console_.emplace(size, platform_.endRequests, platform_.clock, platform_.terminal);
    progress_.emplace(*console_);
    return true;
  } catch (const std::bad_alloc&) {
    progress_.reset();
    console_.reset();
    platform_.terminal.giveBackRoom();
    return false;
  }
}

// Nothing is shown and nothing touched: the answer goes to the standard
// output. An answer that cannot be written all ends the process in failure,
// said on the standard error as other command-line tools say it.
RunOutcome Run::answer(CommandRequest request) {
  StartFacts& start = platform_.startFacts;
  std::string text = request == CommandRequest::Version ? versionText() : std::string(usageText());
  if (std::int64_t failure = start.writeStandardOutput(text); failure != 0) {
    start.writeStandardError("qvsum: write error: " + failureDescription(failure) + "\n");
    return {RunEnd::Refused};
  }
  return {RunEnd::Completed};
}

// Where nobody watches the screen (no terminal: cron, a script) a failure
// would go unseen: its report also goes to the standard error, with the
// file and the cause that a log's reader needs, unless that is the terminal
// the screen is on, which shows it already.
void Run::copyReportToStandardError(const FatalError& failure) {
  StartFacts& start = platform_.startFacts;
  if (platform_.terminal.present() && start.standardErrorIsTerminal()) return;
  start.writeStandardError(FatalErrorLine(failure).text());
}

void Run::showLine(std::string_view text) {
  console_->print(text);
  console_->newLine();
}

void Run::pause(Location location) { qvsum::pause(1, platform_.clock, *console_, location); }

void Run::banner() {
  console_->clear();
  console_->moveTo(1, 1, Location::BannerHome);
  console_->print(kProgramName);
  console_->print(" v");
  console_->print(kProgramVersion);
  console_->newLine();
  showLine(kNoticeLine);
  console_->moveTo(kLabelRow, 1, Location::BannerLabel);
  showLine(kLogLabel);
  console_->refresh();  // on the terminal before the log is opened, which may wait
}

void Run::closing() {
  pause(Location::ClosingFirstPause);
  showLine("All done!");
  console_->print("Thanks for using ");
  console_->print(kProgramName);
  console_->newLine();
  pause(Location::ClosingLastPause);
}

// Two runs in one folder would overwrite each other's list and sorted
// files: a run waits for the folder until the one before it has ended. The
// lock is advisory and best effort; where the folder cannot be locked the
// run goes on without it.
void Run::lockFolder() {
  std::int64_t fd = platform_.os.open(".", OpenAccess::ReadOnly, false, Links::FollowAny);
  if (fd < 0) return;
  folderLock_ = static_cast<int>(fd);
  for (;;) {
    int result = platform_.os.lockExclusive(folderLock_, false);
    if (result == 0 || !isHeldElsewhere(result)) return;
    if (platform_.endRequests.pending()) throw EndRequested{};
    console_->refresh();
    platform_.clock.sleepUntil(platform_.clock.monotonicNanos() + kLockPollNanos);
  }
}

void Run::stillWaiting() {
  progress_->sync();
  console_->refreshIfDue();
}

RunOutcome run(std::string_view commandTail, Platform& platform) {
  return Run(platform).execute(commandTail);
}

int exitStatusFor(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunEnd::Completed: return 0;
    case RunEnd::FatalError: return outcome.errorNumber;
    case RunEnd::Refused: return 1;
    case RunEnd::EndRequested: return 0;
  }
  return 0;
}

// A signal in the last pause finds no text left to act on it: the run is
// complete, but the caller must still see the interruption.
int endOfProcess(const RunOutcome& outcome, EndRequests& endRequests) {
  int signalNumber = outcome.end == RunEnd::EndRequested ? outcome.signalNumber : 0;
  if (outcome.end == RunEnd::Completed) signalNumber = endRequests.take();
  if (signalNumber != 0) endProcessAsRequested(signalNumber);
  return exitStatusFor(outcome);
}

}  // namespace qvsum
