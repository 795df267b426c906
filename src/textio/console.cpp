/*
 * Keeps the screen as one flat array of byte cells and lets the terminal catch up later. Text goes
 * through put, which fills cells, marks their rows dirty and hands the same bytes to mirror_;
 * refresh has mirror_ paint and then clears the marks. Only clear and the print calls check here
 * whether a paint is due, so the effect of moveTo or newLine shows with a later paint, and finish
 * paints whatever is left.
 */
#include "textio/console.h"

#include <algorithm>
#include <cstring>

#include "base/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

constexpr std::int64_t kFrameNanos = 33'000'000;  // about 30 paints a second

}  // namespace

Console::Console(ScreenSize size, EndRequests& endRequests, Clock& clock, Terminal& terminal)
    : rows_(size.rows > 0 ? size.rows : kDefaultRows),
      columns_(size.columns > 0 ? size.columns : kDefaultColumns),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), ' '),
      dirty_(static_cast<std::size_t>(rows_), 0),
      endRequests_(endRequests),
      clock_(clock),
      mirror_(terminal) {
  mirror_.reserveFor(rows_, columns_);
}

void Console::clear() {
  std::fill(cells_.begin(), cells_.end(), ' ');
  cursorRow_ = 1;
  cursorColumn_ = 1;
  scrollHeldBack_ = false;
  markAllDirty();
  refreshIfDue();
}

void Console::moveTo(int row, int column, Location location) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    fatalError(error::kBadArgument, location);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
  scrollHeldBack_ = false;  // the cursor was placed: nothing is left to scroll for
}

void Console::print(std::string_view text) {
  if (endRequests_.pending()) throw EndRequested{};
  printUnchecked(text);
}

void Console::printUnchecked(std::string_view text) {
  // On 80 columns with the cursor at 71, rest is 10: a text of 12 bytes starts on the next row,
  // while one of 81 fits no row and wraps from where the cursor stands. mirror_ is told of no line
  // end for this move.
  std::size_t rest = static_cast<std::size_t>(columns_ - cursorColumn_ + 1);
  if (text.size() > rest && text.size() <= static_cast<std::size_t>(columns_)) nextRow();
  put(text);
  refreshIfDue();
}

void Console::newLine() {
  mirror_.lineEnd();
  nextRow();
}

void Console::nextRow() {
  // A held-back scroll is still owed for the full row before, so it comes on top of this call's
  // own step. On the bottom row that makes two scrolls and leaves a blank row, just as a line end
  // after a full row does higher up.
  if (scrollHeldBack_) {
    scrollHeldBack_ = false;
    scrollUp();
  }
  if (cursorRow_ == rows_) {
    scrollUp();
  } else {
    ++cursorRow_;
  }
  cursorColumn_ = 1;
}

void Console::showFatalReport(int errorNumber, Location location) {
  cursorVisible_ = true;
  newLine();
  put(FatalReportText(errorNumber, location).text());
  refresh();
}

void Console::put(std::string_view text) {
  mirror_.text(text);
  for (char byte : text) {
    // Filling the last cell of the bottom row leaves the cursor at column 1 of that same row;
    // without this scroll the next byte would overwrite the row just filled.
    if (scrollHeldBack_) {
      scrollHeldBack_ = false;
      scrollUp();
    }
    cells_[static_cast<std::size_t>(cursorRow_ - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(cursorColumn_ - 1)] = byte;
    markDirty(cursorRow_);
    if (++cursorColumn_ > columns_) {
      cursorColumn_ = 1;
      if (cursorRow_ == rows_) {
        scrollHeldBack_ = true;  // made only when something more is shown
      } else {
        ++cursorRow_;
      }
    }
  }
}

void Console::scrollUp() {
  std::size_t width = static_cast<std::size_t>(columns_);
  // The two ranges overlap whenever there are more than two rows, hence memmove and not memcpy.
  std::memmove(cells_.data(), cells_.data() + width, cells_.size() - width);
  std::fill(cells_.end() - static_cast<std::ptrdiff_t>(width), cells_.end(), ' ');
  ++scrollCount_;
  markAllDirty();
}

void Console::markAllDirty() { std::fill(dirty_.begin(), dirty_.end(), 1); }

std::string_view Console::rowText(int row) const {
  return {cells_.data() + static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_),
          static_cast<std::size_t>(columns_)};
}

void Console::refresh() {
  mirror_.paint(*this);
  // Cleared only after paint, as rowDirty answers from these marks.
  std::fill(dirty_.begin(), dirty_.end(), 0);
  lastPaint_ = clock_.monotonicNanos();
}

void Console::refreshIfDue() {
  if (paintDue()) refresh();
}

bool Console::paintDue() {
  if (!mirror_.active()) return false;
  return clock_.monotonicNanos() - lastPaint_ >= kFrameNanos || mirror_.repaintRequested();
}

void Console::finish() {
  cursorVisible_ = true;
  refresh();
  mirror_.handOver(*this);
}

}  // namespace qvsum
