// The running line count on row 4, from column 22, rewritten after every
// line read.
//
// Rewriting the field in place over and over leaves the screen as writing
// only the latest count would, as long as the field keeps its width and
// nothing scrolls. So between widths the count is held back and put on the
// screen model when someone may look: at a paint, before anything else is
// shown, and at the end. Counts that come a stretch apart are caught up
// with as if each had been shown: the last of each width, and where every
// showing scrolls, as many of the last as can still be on the screen. An
// end request is still acted upon at the very line it would have been.
#pragma once

#include <cstdint>

#include "logpass/log_pass.h"
#include "textio/console.h"

namespace qvsum {

class ProgressDisplay final : public LineProgress {
 public:
  explicit ProgressDisplay(Console& console) : console_(console) {}

  void lineRead(std::uint64_t lineCount) override;
  // Puts a held-back count on the screen model.
  void sync() { catchUpTo(latest_); }

 private:
  // Leaves the screen as showing every count after the one shown, up to
  // `lineCount`, would have left it.
  void catchUpTo(std::uint64_t lineCount);
  void show(std::uint64_t lineCount, bool checked);

  Console& console_;
  std::uint64_t shown_ = 0;   // the count the screen model holds
  std::uint64_t latest_ = 0;  // the count due on the screen
  std::uint64_t nextWidthChange_ = 0;
  std::uint64_t nextPaintCheck_ = 0;
  std::uint64_t scrollsPerShowing_ = 0;  // at the width shown last
};

}  // namespace qvsum
