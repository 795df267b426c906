#include "run/progress_display.h"

#include <algorithm>

#include "textio/format.h"

namespace qvsum {
namespace {

constexpr int kFieldRow = 4;
constexpr int kFieldColumn = 22;
constexpr std::uint64_t kPaintCheckMask = 1023;  // look at the clock once in 1,024 lines

// The first count above `count` whose field is wider.
std::uint64_t nextWidthChange(std::uint64_t count) {
  std::uint64_t limit = 10'000;
  while (limit <= count && limit <= UINT64_MAX / 10) limit *= 10;
  return limit > count ? limit : UINT64_MAX;
}

}  // namespace

void ProgressDisplay::lineRead(std::uint64_t lineCount) {
  bool steady = shown_ > 0 && scrollsPerShowing_ == 0;
  if (steady && lineCount < nextWidthChange_ && !console_.endRequestPending()) {
    latest_ = lineCount;  // same width, same cells: it can wait
    if (lineCount >= nextPaintCheck_) {  // counts may come a stretch of lines apart
      nextPaintCheck_ = (lineCount | kPaintCheckMask) + 1;
      if (console_.paintDue()) {
        sync();
        console_.refresh();
      }
    }
    return;
  }
  // The lines before this one have all been looked at, whether their
  // counts came or not; this one's count is due only once its print has
  // passed the end-request check.
  catchUpTo(lineCount - 1);
  show(lineCount, true);
}

void ProgressDisplay::catchUpTo(std::uint64_t lineCount) {
  while (shown_ < lineCount) {
    if (shown_ == 0 || shown_ + 1 >= nextWidthChange_) {
      show(shown_ + 1, false);  // a new width: its first showing tells whether it scrolls
      continue;
    }
    std::uint64_t last = std::min(lineCount, nextWidthChange_ - 1);
    std::uint64_t from = last;  // in place, without a scroll: the last overwrites the rest
    if (scrollsPerShowing_ > 0) {
      // Each showing moves the rows up: older ones have left the screen.
      std::uint64_t onScreen = static_cast<std::uint64_t>(console_.rows()) / scrollsPerShowing_ + 1;
      from = std::max(shown_ + 1, last > onScreen ? last - onScreen + 1 : 1);
    }
    for (std::uint64_t count = from; count <= last; ++count) show(count, false);
  }
  latest_ = std::max(latest_, shown_);
}

void ProgressDisplay::show(std::uint64_t lineCount, bool checked) {
  // Settled before anything can throw: a count that failed to show (off a
  // narrow screen, or stopped by an end request) is not due again.
  shown_ = lineCount;
  latest_ = lineCount;
  std::uint64_t scrolls = console_.scrollCount();
  console_.moveTo(kFieldRow, kFieldColumn, Location::ProgressField);
  CountField field(static_cast<std::int64_t>(lineCount));
  if (checked) {
    console_.print(field);
  } else {
    console_.printUnchecked(field);  // it was due before any request came
  }
  console_.newLine();
  nextWidthChange_ = nextWidthChange(lineCount);
  scrollsPerShowing_ = console_.scrollCount() - scrolls;
}

}  // namespace qvsum
