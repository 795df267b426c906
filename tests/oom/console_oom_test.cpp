// The screen once memory has run out: painting, and so the fatal report,
// must not need any.
#include <gtest/gtest.h>

#include <string>

#include "failing_allocator.h"
#include "support/fake_platform.h"
#include "textio/console.h"

namespace qvsum {
namespace {

namespace allocations = testing::allocations;

TEST(ConsoleOutOfMemoryTest, PaintingAFullScreenAndTheFatalReportAllocateNothing) {
  for (ScreenSize size : {ScreenSize{25, 80}, ScreenSize{3, 7}, ScreenSize{60, 200}}) {
    testing::FakeTerminal terminal;
    terminal.screenSize = size;
    testing::FakeClock clock;
    EndRequests requests;
    Console console(terminal.size(), requests, clock, terminal);
    // Glyphs of three bytes in every cell, the widest frame there is.
    std::string row(static_cast<std::size_t>(size.columns), '\xDB');
    terminal.output.reserve(1 << 22);
    bool threw = false;
    allocations::arm(1, true);
    try {
      for (int line = 1; line <= size.rows; ++line) {
        console.moveTo(line, 1, Location::BannerHome);
        console.printUnchecked(row);
        console.refresh();
      }
      console.showFatalReport(244, Location::BlockRemoveSorted);
      console.finish();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocations::disarm();
    EXPECT_FALSE(threw) << size.rows << "x" << size.columns << ": painting ran out of memory";
    EXPECT_EQ(allocations::counted(), 0u) << size.rows << "x" << size.columns;
  }
}

}  // namespace
}  // namespace qvsum
