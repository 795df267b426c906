// In-process stand-ins for the platform: a terminal that records what it is
// sent (as a POSIX terminal would write it, or as a console's cells), a clock whose time moves only when the program sleeps, start facts
// that say what a test wants. TestPlatform bundles them with an Os.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ecma48_frame.h"
#include "platform/parallel_map.h"
#include "platform/platform.h"
#include "support/native_os.h"

namespace qvsum::testing {

class FakeTerminal final : public Terminal {
 public:
  bool isPresent = true;
  ScreenSize screenSize{25, 80};
  std::string output;
  int acquireCount = 0;
  int releaseCount = 0;
  bool acquired = false;
  bool discardedTypeAhead = false;
  bool repaintRequest = false;
  bool controlSequences = true;  // false: TERM=dumb
  bool cells = false;            // true: painted as cells, as a Windows console
  std::vector<std::string> cellRows;  // as painted: row r at r - 1
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = false;

  bool present() const override { return isPresent; }
  bool takesControlSequences() const override { return controlSequences; }
  void reserveFor(int rows, int columns) override { frame_.reserveFor(rows, columns); }
  void giveBackRoom() override { frame_.giveBackRoom(); }
  void paintRow(int row, std::string_view text) override {
    if (!cells) {
      frame_.addRow(row, text);
      return;
    }
    if (cellRows.size() < static_cast<std::size_t>(row)) cellRows.resize(static_cast<std::size_t>(row));
    cellRows[static_cast<std::size_t>(row - 1)] = std::string(text);
  }
  void placeCursor(int row, int column, bool visible) override {
    if (!cells) {
      output.append(frame_.endWithCursor(row, column, visible));
      return;
    }
    cursorRow = row;
    cursorColumn = column;
    cursorVisible = visible;
  }
  void moveForTheShell(int row, bool scroll) override {
    if (!cells) {
      output.append(frame_.moveForTheShell(row, scroll));
      return;
    }
    placeCursor(row, 1, true);
    if (scroll) output.append("\n");  // the console scrolls, as a Windows console does
  }
  ScreenSize size() override { return screenSize; }
  void acquire() override {
    ++acquireCount;
    acquired = true;
  }
  void write(std::string_view bytes) override { output.append(bytes); }
  void release(bool discardTypeAhead) override {
    if (discardTypeAhead) discardedTypeAhead = true;
    frame_.giveBackRoom();
    if (!acquired) return;
    ++releaseCount;
    acquired = false;
  }
  bool takeRepaintRequest() override {
    bool requested = repaintRequest;
    repaintRequest = false;
    return requested;
  }

 private:
  Ecma48Frame frame_;
};

// Time stands still but for sleeps, which jump to their deadline. A test
// can act at a given monotonic time (for instance record an end request).
class FakeClock final : public Clock {
 public:
  std::int64_t now = 1'000'000'000'000;  // an arbitrary start, between two ticks
  LocalTime local{1995, 3, 7, 21, 4, 9, 0};
  std::vector<std::int64_t> sleeps;  // the deadlines asked for
  std::int64_t advancePerReading = 0;

  std::int64_t monotonicNanos() override {
    now += advancePerReading;
    return now;
  }
  void sleepUntil(std::int64_t deadline) override {
    sleeps.push_back(deadline);
    if (deadline > now) now = deadline;
  }
  LocalTime localTime() override { return local; }
};

class FakeStartFacts final : public StartFacts {
 public:
  bool osSupported = true;
  bool memoryAvailable = true;
  std::int64_t standardOutputFailure = 0;  // what a write to it fails with
  bool errorOnTerminal = false;
  std::uint64_t seed = 1;
  std::string standardOutput;
  std::string standardError;

  bool operatingSystemSupported() override { return osSupported; }
  bool startMemoryAvailable() override { return memoryAvailable; }
  std::uint64_t randomSeed() override { return seed; }
  std::int64_t writeStandardOutput(std::string_view text) override {
    if (standardOutputFailure == 0) standardOutput.append(text);
    return standardOutputFailure;
  }
  void writeStandardError(std::string_view text) override { standardError.append(text); }
  bool standardErrorIsTerminal() override { return errorOnTerminal; }
};

struct TestPlatform {
  explicit TestPlatform(Os& fileServices) : os(fileServices) {}
  TestPlatform() : os(posixOs) {}

  testing::NativeOs posixOs;
  Os& os;
  FakeTerminal terminal;
  FakeClock clock;
  EndRequests endRequests;
  FakeStartFacts startFacts;
  SerialMap parallelMap;
  Platform platform{os, terminal, clock, endRequests, startFacts, parallelMap};
};

}  // namespace qvsum::testing
