// One run of the program: start checks, log name, banner, the log pass, the
// toss and scan phases, the closing, and the end that every run gets (files
// closed, the terminal given back) however it ends.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "platform/while_waiting.h"
#include "run/command_options.h"
#include "run/progress_display.h"
#include "textio/console.h"
#include "textio/fatal_error.h"
#include "textio/file_table.h"

namespace qvsum {

enum class RunEnd { Completed, EndRequested, FatalError, Refused };

struct RunOutcome {
  RunEnd end = RunEnd::Completed;
  int errorNumber = 0;   // after a fatal error
  int signalNumber = 0;  // after an end request that a signal made
};

// Threads worth having at most: four take most of the time off the job for
// a little more CPU time; more save little beside much more CPU time, each
// thread running slower beside the others (the README has the figures).
inline constexpr std::size_t kMostThreads = 4;

// The banner's second row: exactly 58 characters.
inline constexpr std::string_view kNoticeLine = "Tallies the message areas tossed and scanned by the tosser";

class Run final : private WhileWaiting {
 public:
  explicit Run(Platform& platform, TextFileOptions fileOptions = {});
  RunOutcome execute(std::string_view commandTail);

  // The screen as the run left it (none after a start refusal).
  const Console* console() const { return console_ ? &*console_ : nullptr; }

 private:
  RunOutcome answer(CommandRequest request);
  void copyReportToStandardError(const FatalError& failure);
  bool makeScreen(ScreenSize size);
  void showLine(std::string_view text);
  void pause(Location location);
  void banner();
  void closing();
  void lockFolder();
  // While a call waits on a slow log or a FIFO: the lines counted so far
  // and a window's new size reach the screen.
  void stillWaiting() override;

  Platform& platform_;
  FileTable files_;
  std::optional<Console> console_;
  std::optional<ProgressDisplay> progress_;
  int folderLock_ = -1;
};

RunOutcome run(std::string_view commandTail, Platform& platform);

// 0 after a normal end (an answer to --help or --version included), the
// error number after a fatal error, 1 after a start refusal or an answer
// that could not be written. (An end request from a signal ends the
// process by that signal instead: see main.cpp.)
int exitStatusFor(const RunOutcome& outcome);

// The exit status the process ends with after its run. A run that an end
// request ended, or that a request came too late in to act on, ends the
// process as the request does instead, so that the caller sees it.
int endOfProcess(const RunOutcome& outcome, EndRequests& endRequests);

}  // namespace qvsum
