// The toss test and the scan test that every log line goes through.
#pragma once

#include <string_view>

#include "logpass/line_entries.h"
#include "logpass/usual_line_shortcut.h"
#include "textio/blanks.h"  // what takes the blanks off first

namespace qvsum {

// The toss test, then the scan test on the line as the toss test left it,
// in their plain form; `line` is a log line without its leading blanks.
LineEntries tossAndScanTests(std::string_view line);

// What the pass calls for each line: the shortcut for the usual lines, the
// plain tests for the rest; the same entries either way. Inline: a call
// would hand the entries back through memory, a large part of what a usual
// line costs.
inline LineEntries classifyLine(std::string_view line) {
  return shortcutApplies(line) ? shortcutEntries(line) : tossAndScanTests(line);
}

}  // namespace qvsum
