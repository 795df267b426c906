// A run that cannot even make its screen.
#include <gtest/gtest.h>

#include <optional>

#include "failing_allocator.h"
#include "run/run.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace qvsum {
namespace {

namespace allocations = testing::allocations;

TEST(RunOutOfMemoryTest, NoMemoryForTheScreenRefusesTheStartAndLeavesTheTerminalAlone) {
  testing::WorkingFolder folder;
  // The log is there, so that a refusal comes from the shortage and not from missing input.
  testing::writeFile("QUORVEX.LOG", "Processing Message in GENERAL\r\n");
  for (std::uint64_t n : {1, 2, 3}) {  // the cells, the row marks, the room for painting
    testing::TestPlatform test;
    // Built before arm(), so that allocation 1 is the first one made inside execute().
    qvsum::Run program(test.platform);
    std::optional<RunOutcome> outcome;
    allocations::arm(n);
    try {
      outcome = program.execute("");
    } catch (const std::bad_alloc&) {
    }
    allocations::disarm();
    // The outcome is still empty if the catch above was taken, so this is where an escaped
    // exception shows.
    ASSERT_TRUE(outcome) << "std::bad_alloc left the run at allocation " << n;
    EXPECT_EQ(outcome->end, RunEnd::Refused);
    EXPECT_EQ(exitStatusFor(*outcome), 1);
    EXPECT_EQ(test.startFacts.standardOutput, "Program too big");
    EXPECT_EQ(program.console(), nullptr);
    EXPECT_EQ(test.terminal.acquireCount, 0);
    EXPECT_EQ(test.terminal.output, "");
    // The refusal has to come before the run creates its list file.
    EXPECT_FALSE(testing::fileExists("qv.log"));
  }
}

}  // namespace
}  // namespace qvsum
