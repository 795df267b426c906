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

// A window that changed its size once memory is gone: the view it would
// need cannot be had, and the report is painted as the model stands.
TEST(ConsoleOutOfMemoryTest, AResizeWithoutMemoryStillPaintsTheFatalReport) {
  testing::FakeTerminal terminal;
  testing::FakeClock clock;
  EndRequests requests;
  Console console(terminal.size(), requests, clock, terminal);
  console.clear();
  console.refresh();
  terminal.output.reserve(1 << 16);
  terminal.output.clear();
  terminal.screenSize = {10, 30};
  terminal.repaintRequest = true;
  bool threw = false;
  allocations::arm(1, true);
  try {
    console.showFatalReport(53, Location::LogOpen);
    console.finish();
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  allocations::disarm();
  EXPECT_FALSE(threw);
  EXPECT_NE(terminal.output.find("Error 53 at pgm-ctr: "), std::string::npos);
}

}  // namespace
}  // namespace qvsum
