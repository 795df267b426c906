// Out of memory: the realistic run of the fault sweep, made once to count
// its allocations and then once for each, with that allocation failing (and
// once with every allocation from it on failing). Each must end the run with
// error 7, the report on its row, nothing leaked and no file holding
// anything but a beginning of what the clean run wrote.
#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "open_descriptors.h"
#include "run/run.h"
#include "support/fake_platform.h"
#include "support/sweep_fixture.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

namespace allocations = testing::allocations;
using testing::TestPlatform;
using testing::WorkingFolder;

struct OomTrial {
  std::optional<RunOutcome> outcome;  // none when an exception left the run
  std::string problems;
  std::uint64_t allocationsCounted = 0;
  std::vector<std::string> screen;
};

// One run in a fresh folder with the allocator armed; the checks that
// need the run's screen are made while it still exists.
OomTrial runArmed(TextFileOptions options, std::uint64_t failAt, bool persistent,
                  const std::vector<std::string>* cleanScreen) {
  WorkingFolder folder;
  testing::prepareSweepFolder();
  OomTrial trial;
  TestPlatform test;
  // The fakes must not allocate while the run does: room made beforehand.
  test.terminal.output.reserve(1 << 20);
  test.clock.sleeps.reserve(1 << 12);
  test.startFacts.standardError.reserve(256);
  std::size_t outputRoom = test.terminal.output.capacity();
  trial.problems.reserve(4096);  // so that noting a problem does not count as a leak
  std::int64_t liveBefore = allocations::live();
  int descriptorsBefore = testing::openDescriptorCount();
  {
    Run run(test.platform, options);
    allocations::arm(failAt, persistent);
    try {
      trial.outcome = run.execute(testing::kSweepCommandTail);
    } catch (const std::bad_alloc&) {
      trial.problems += "std::bad_alloc left the run; ";
    }
    allocations::disarm();
    trial.allocationsCounted = allocations::counted();
    if (test.terminal.acquired) trial.problems += "terminal not given back; ";
    if (run.console() != nullptr && !test.terminal.output.ends_with(testing::kShowCursorSequence)) {
      trial.problems += "cursor not shown on the terminal; ";
    }
    if (test.terminal.output.capacity() != outputRoom) trial.problems += "the fake terminal allocated; ";
    if (trial.outcome && cleanScreen) {
      // Without memory for the screen the run refuses to start; after that
      // every shortage ends it with error 7.
      bool refused = run.console() == nullptr && trial.outcome->end == RunEnd::Refused &&
                     test.startFacts.standardOutput == "Program too big";
      if (!refused && (trial.outcome->end != RunEnd::FatalError || trial.outcome->errorNumber != 7)) {
        trial.problems += "ended " + std::to_string(static_cast<int>(trial.outcome->end)) + " with error " +
                          std::to_string(trial.outcome->errorNumber) + "; ";
      }
      // The line on the standard error too is made without memory.
      const std::string& line = test.startFacts.standardError;
      if (!refused && (!line.starts_with("qvsum: Error 7 at pgm-ctr: ") || !line.ends_with(": out of memory\n") ||
                       line.find('\n') != line.size() - 1)) {
        trial.problems += "standard error \"" + line + "\"; ";
      }
      if (run.console() != nullptr) {
        trial.problems += testing::fatalScreenProblem(*run.console(), *cleanScreen, 7);
      } else if (test.terminal.acquireCount != 0) {
        trial.problems += "no screen, yet the terminal was taken; ";
      }
    }
    std::int64_t beforeScreen = allocations::live();
    if (run.console() != nullptr) trial.screen = testing::screenRows(*run.console());
    liveBefore += allocations::live() - beforeScreen;  // the copy of the screen is the test's
  }
  if (allocations::live() != liveBefore) {
    trial.problems += "memory leaked (" + std::to_string(allocations::live() - liveBefore) + " blocks); ";
  }
  if (testing::openDescriptorCount() != descriptorsBefore) trial.problems += "descriptors left open; ";

  std::string complete = testing::earlierReport() + testing::tossBlock() + testing::scanBlock();
  std::string problem = testing::prefixProblem(testing::readFile(std::string(testing::kReportFile)), complete,
                                               testing::earlierReport().size());
  if (!problem.empty()) trial.problems += "report " + problem + "; ";
  for (std::string_view name : testing::kListFiles) {
    if (!testing::fileExists(std::string(name))) continue;
    problem = testing::prefixProblem(testing::readFile(std::string(name)), testing::completeContent(name), 0);
    if (!problem.empty()) trial.problems += std::string(name) + " " + problem + "; ";
  }
  return trial;
}

void sweepAllocations(TextFileOptions options, bool persistent, const char* label) {
  OomTrial clean = runArmed(options, 0, false, nullptr);
  ASSERT_EQ(clean.problems, "");
  ASSERT_TRUE(clean.outcome && clean.outcome->end == RunEnd::Completed);
  ASSERT_GT(clean.allocationsCounted, 10u) << "the allocator does not see the run's allocations";
  std::size_t passed = 0;
  for (std::uint64_t n = 1; n <= clean.allocationsCounted; ++n) {
    OomTrial trial = runArmed(options, n, persistent, &clean.screen);
    EXPECT_EQ(trial.problems, "") << "allocation " << n << (persistent ? " and every one after" : "");
    if (trial.problems.empty()) ++passed;
  }
  std::cout << label << ": " << clean.allocationsCounted << " allocations swept, " << passed << " passed"
            << std::endl;
  ::testing::Test::RecordProperty("allocations_swept", static_cast<int>(clean.allocationsCounted));
}

TEST(OutOfMemorySweepTest, EachAllocationFailingEndsTheRunWithError7) {
  sweepAllocations(TextFileOptions{}, false, "each allocation failing once");
}

TEST(OutOfMemorySweepTest, EachAllocationFailingWithSmallBuffers) {
  // Lines longer than the read chunk make the line buffer grow.
  sweepAllocations(TextFileOptions{16, 24}, false, "each allocation failing once, small buffers");
}

TEST(OutOfMemorySweepTest, EveryAllocationFromOneOnFailing) {
  sweepAllocations(TextFileOptions{}, true, "every allocation from one on failing");
}

}  // namespace
}  // namespace qvsum
