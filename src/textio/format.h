// Shaping of output text: the four-position count field, tabulation of a
// file's output to a column, and the date and time of report headers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "textio/file_table.h"
#include "base/locations.h"

namespace qvsum {

// A count in the picture "####": right-aligned in four positions, or "%"
// and all its digits when it does not fit. Holds its text: no allocation.
class CountField {
 public:
  explicit CountField(std::int64_t value);
  std::string_view text() const { return {characters_, size_}; }
  operator std::string_view() const { return text(); }

 private:
  char characters_[24];
  std::size_t size_ = 0;
};

inline CountField formatCount(std::int64_t value) { return CountField(value); }

// Blanks (after a line end when the output is already past the column
// before it) so that the next byte lands in `column` (1-based; 0 or above
// 256 is taken as 1).
void tabTo(FileTable& files, int number, int column, Location location);

// "MM-DD-YYYY".
std::string dateText(const LocalTime& time);
// "HH:MM:SS", rounded to the nearest second (the date is not carried).
std::string timeText(const LocalTime& time);

}  // namespace qvsum
