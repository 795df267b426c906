// Which console control events end a run, and how.
#include "platform/win32_console_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvsum {
namespace {

TEST(Win32ConsoleEvents, ClosingLoggingOffAndShuttingDownEndTheRun) {
  constexpr DWORD kInteractive = 1;
  constexpr DWORD kServices = 0;
  struct Row {
    DWORD event;
    DWORD session;
    ConsoleEventMeaning meaning;
  };
  const std::vector<Row> rows = {
      {CTRL_C_EVENT, kInteractive, ConsoleEventMeaning::Interrupt},
      {CTRL_BREAK_EVENT, kInteractive, ConsoleEventMeaning::Interrupt},
      {CTRL_CLOSE_EVENT, kInteractive, ConsoleEventMeaning::EndOfProcess},
      {CTRL_LOGOFF_EVENT, kInteractive, ConsoleEventMeaning::EndOfProcess},
      {CTRL_SHUTDOWN_EVENT, kInteractive, ConsoleEventMeaning::EndOfProcess},
      {CTRL_SHUTDOWN_EVENT, kServices, ConsoleEventMeaning::EndOfProcess},
      // A scheduled task hears of every user's log-off: none is its own.
      {CTRL_LOGOFF_EVENT, kServices, ConsoleEventMeaning::Ignored},
      {CTRL_CLOSE_EVENT, kServices, ConsoleEventMeaning::EndOfProcess},
      {42, kInteractive, ConsoleEventMeaning::NotOurs},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(meaningOfConsoleEvent(row.event, row.session), row.meaning) << row.event << " in " << row.session;
  }
}

}  // namespace
}  // namespace qvsum
