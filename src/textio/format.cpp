/*
 * Lays out the numbers, columns, dates and times of the output as text of fixed shape. CountField
 * builds its characters in place, tabTo works on an open file through the table, and the date and
 * time functions return new strings.
 */
#include "textio/format.h"

#include <cstdio>

namespace qvsum {
namespace {

constexpr std::size_t kFieldWidth = 4;
constexpr char kOverflowMarker = '%';

}  // namespace

CountField::CountField(std::int64_t value) {
  bool negative = value < 0;
  // Negated as an unsigned number, since the lowest 64-bit value has no positive counterpart; its
  // magnitude has 19 digits and fits.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  // The sign takes one of the four places: 7 gives "   7" and -123 gives "-123", while -1234 does
  // not fit and becomes "%-1234", with all its digits kept.
  std::size_t room = negative ? kFieldWidth - 1 : kFieldWidth;
  if (count <= room) {
    std::size_t used = count + (negative ? 1 : 0);
    for (std::size_t i = used; i < kFieldWidth; ++i) characters_[size_++] = ' ';
  } else {
    characters_[size_++] = kOverflowMarker;
  }
  if (negative) characters_[size_++] = '-';
  while (count > 0) characters_[size_++] = digits[--count];
}

void tabTo(FileTable& files, int number, int column, Location location) {
  TextFile& file = files.file(number, location);
  // Columns count from 1 but file.column() from 0, so column 5 means 4 bytes before it; a column
  // outside 1 to 256 means the start of a line.
  std::int64_t target = (column < 1 || column > 256) ? 0 : column - 1;
  if (target < file.column()) file.endLine(location);
  static constexpr char kBlanks[256 + 1] =
      "                                                                "
      "                                                                "
      "                                                                "
      "                                                                ";
  // The column is asked for again because a line may just have been ended. At most 255 blanks are
  // missing, so kBlanks suffices.
  std::int64_t missing = target - file.column();
  if (missing > 0) file.write(std::string_view(kBlanks, static_cast<std::size_t>(missing)), location);
}

std::string dateText(const LocalTime& time) {
  // The whole year, not "19" or "20" before its last two digits, which would
  // date a report of 2100 in 2000. Four digits keep the text ten long.
  int year = (time.year % 10000 + 10000) % 10000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.month, time.day, year);
  return text;
}

std::string timeText(const LocalTime& time) {
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second;
  // A leap second (60) rounds up into the next minute like any other.
  if (time.hundredths >= 50 && ++second >= 60) {
    second = 0;
    if (++minute >= 60) {
      minute = 0;
      if (++hour >= 24) hour = 0;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

}  // namespace qvsum
