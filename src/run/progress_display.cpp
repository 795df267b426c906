#include "run/progress_display.h"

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
  if (steady_ && lineCount < nextWidthChange_ && !console_.endRequestPending()) {
    latest_ = lineCount;  // same width, same cells: it can wait
    if (lineCount >= nextPaintCheck_) {  // counts may come a stretch of lines apart
      nextPaintCheck_ = (lineCount | kPaintCheckMask) + 1;
      sync();
      console_.refreshIfDue();
    }
    return;
  }
  // The held-back count first: what the lines given so far have left in
  // the lists. This one is due only once its print has passed the
  // end-request check.
  sync();
  show(lineCount, true);
}

void ProgressDisplay::sync() {
  if (latest_ != shown_) show(latest_, false);
}

void ProgressDisplay::show(std::uint64_t lineCount, bool checked) {
  std::uint64_t scrolls = console_.scrollCount();
  console_.moveTo(kFieldRow, kFieldColumn, Location::ProgressField);
  CountField field(static_cast<std::int64_t>(lineCount));
  if (checked) {
    console_.print(field);
  } else {
    console_.printUnchecked(field);  // it was due before any request came
  }
  console_.newLine();
  shown_ = lineCount;
  latest_ = lineCount;
  nextWidthChange_ = nextWidthChange(lineCount);
  steady_ = console_.scrollCount() == scrolls;
}

}  // namespace qvsum
