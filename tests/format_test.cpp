// The count field, tabulation of file output, and the date and time texts.
#include "textio/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/native_os.h"
#include "support/fatal_capture.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"

namespace qvsum {
namespace {

using testing::WorkingFolder;
using testing::fatalErrorOf;
using testing::readFile;
using testing::writeFile;

constexpr Location kAt = Location::HeaderWrite;

// The minus sign takes one of the four positions: -999 just fits, while -1000 needs five
// characters and so comes out whole behind the marker, with no padding.
TEST(FormatCount, FillsFourPositionsOrOverflowsWithOneMarker) {
  struct Row {
    std::int64_t value;
    std::string_view text;
  };
  const std::vector<Row> rows = {
      {0, "   0"},          {7, "   7"},        {42, "  42"},         {999, " 999"},
      {9999, "9999"},       {10000, "%10000"},  {32767, "%32767"},    {-1, "  -1"},
      {-45, " -45"},        {-999, "-999"},     {-1000, "%-1000"},    {-32768, "%-32768"},
      {9, "   9"},          {10, "  10"},       {99, "  99"},         {100, " 100"},
      {1000, "1000"},       {-9, "  -9"},       {-10, " -10"},        {-99, " -99"},
      {-100, "-100"},       {99999, "%99999"},  {100000, "%100000"},  {1234567, "%1234567"},
      {std::numeric_limits<std::int64_t>::max(), "%9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "%-9223372036854775808"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(formatCount(row.value).text(), row.text);
  }
}

TEST(FormatCount, EveryPowerOfTenAndTheNumberBeforeIt) {
  // Eighteen zeros is the limit because 10 to the 19th no longer fits a signed 64-bit integer.
  for (int zeros = 0; zeros <= 18; ++zeros) {
    std::int64_t power = 1;
    for (int i = 0; i < zeros; ++i) power *= 10;
    SCOPED_TRACE(power);
    std::string digits(zeros + 1, '0');
    digits.front() = '1';
    std::string nines(zeros, '9');
    // Builds the expected text apart from formatCount: "-" and "999" make four characters and stay
    // as they are, "-" and "1000" make five and get the "%" in front.
    auto field = [](std::string_view sign, const std::string& number) {
      std::string text = std::string(sign) + number;
      return text.size() <= 4 ? std::string(4 - text.size(), ' ') + text : "%" + text;
    };
    EXPECT_EQ(formatCount(power).text(), field("", digits));
    EXPECT_EQ(formatCount(-power).text(), field("-", digits));
    // With no zeros the number before the power is 0, for which nines would be an empty string, so
    // that round is left out.
    if (zeros > 0) {
      EXPECT_EQ(formatCount(power - 1).text(), field("", nines));
      EXPECT_EQ(formatCount(1 - power).text(), field("-", nines));
    }
  }
}

class TabToTest : public ::testing::Test {
 protected:
  // What tabTo(column) adds to a line already holding `before`.
  std::string tabbed(std::string_view before, int column) {
    // Opening for writing empties the file, so calls within one test don't see each other's
    // output.
    files.open(2, "qvsum.rpt", OpenMode::Write, kAt);
    files.write(2, before, kAt);
    tabTo(files, 2, column, kAt);
    // The column has to be asked for while the number is still open, and the file closed before it
    // is read back so that its text is on disk.
    reached = files.column(2, kAt);
    files.close(2, kAt);
    return readFile("qvsum.rpt").substr(before.size());
  }

  // Counts the characters already on the line, so it is one less than the column given to tabTo:
  // column 10 leaves 9 here.
  std::int64_t reached = -1;  // the output column after the last tabTo

  WorkingFolder folder;
  testing::NativeOs os;
  FileTable files{os};
};

// After nine spaces and the seven letters of GENERAL the line holds 16 characters, and column 45
// needs 44 before it, hence 28 spaces. A line of exactly 44 gets nothing; one of 49 is already
// past the column, so a new line is begun and filled from its start.
TEST_F(TabToTest, ReportColumnExamples) {
  EXPECT_EQ(tabbed("", 10), std::string(9, ' '));
  EXPECT_EQ(reached, 9);
  EXPECT_EQ(tabbed(std::string(9, ' ') + "GENERAL", 45), std::string(28, ' '));
  EXPECT_EQ(reached, 44);
  EXPECT_EQ(tabbed(std::string(44, 'x'), 45), "");
  EXPECT_EQ(reached, 44);
  EXPECT_EQ(tabbed(std::string(49, 'x'), 45), "\r\n" + std::string(44, ' '));
  EXPECT_EQ(reached, 44);
}

// The valid range is 1 to 256. A column taken as 1 adds nothing to an empty line, but after "abc"
// it lies behind the output, so only a line end is written.
TEST_F(TabToTest, ColumnsOutOfRangeAreTakenAsOne) {
  EXPECT_EQ(tabbed("", 0), "");
  EXPECT_EQ(tabbed("", 257), "");
  EXPECT_EQ(tabbed("abc", 0), "\r\n");
  EXPECT_EQ(tabbed("abc", 257), "\r\n");
  EXPECT_EQ(tabbed("abc", -5), "\r\n");
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(tabbed("", 256), std::string(255, ' '));
  EXPECT_EQ(tabbed("", 1), "");
}

// Two tab characters count as two columns, not as jumps to tab stops, which leaves 9 - 2 = 7
// spaces to write.
TEST_F(TabToTest, EveryByteCountsAsOneColumn) {
  EXPECT_EQ(tabbed("\t\t", 10), std::string(7, ' '));
}

// The last line already holds the ten characters of "unfinished". Were they counted, column 10
// would be behind the output and a line end would come first; instead nine spaces follow directly.
TEST_F(TabToTest, AppendCountsFromZeroWhateverTheFileHolds) {
  writeFile("qvsum.rpt", "earlier line\r\nunfinished");
  files.open(2, "qvsum.rpt", OpenMode::Append, kAt);
  tabTo(files, 2, 10, kAt);
  files.write(2, "X", kAt);
  files.close(2, kAt);
  EXPECT_EQ(readFile("qvsum.rpt"), "earlier line\r\nunfinished" + std::string(9, ' ') + "X");
}

// Number 2 was never opened and number 1 is open for reading only, so the two cases give different
// errors.
TEST_F(TabToTest, FailsAsAWriteDoes) {
  EXPECT_EQ(fatalErrorOf([&] { tabTo(files, 2, 10, kAt); }), error::kFileNotOpen);
  writeFile("in.txt", "x");
  files.open(1, "in.txt", OpenMode::Read, kAt);
  EXPECT_EQ(fatalErrorOf([&] { tabTo(files, 1, 10, kAt); }), error::kBadFileMode);
}

LocalTime at(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  return LocalTime{year, month, day, hour, minute, second, hundredths};
}

TEST(DateText, MonthDayAndFourDigitYear) {
  EXPECT_EQ(dateText(at(1995, 3, 7, 0, 0, 0, 0)), "03-07-1995");
  EXPECT_EQ(dateText(at(2000, 1, 1, 0, 0, 0, 0)), "01-01-2000");
  EXPECT_EQ(dateText(at(1999, 12, 31, 0, 0, 0, 0)), "12-31-1999");
  EXPECT_EQ(dateText(at(2026, 11, 9, 0, 0, 0, 0)), "11-09-2026");
  // Past the two centuries of two-digit years the year is still the year.
  EXPECT_EQ(dateText(at(2100, 1, 1, 0, 0, 0, 0)), "01-01-2100");
  EXPECT_EQ(dateText(at(1899, 12, 31, 0, 0, 0, 0)), "12-31-1899");
}

// From 50 hundredths on the second goes up by one, and the carry runs through minutes and hours:
// 9:59:59.50 gives 10:00:00. Second 60 is kept as it is below the half and wraps to midnight from
// the half on.
TEST(TimeText, RoundsToTheNearestSecondWithoutTouchingTheDate) {
  struct Row {
    LocalTime time;
    std::string_view text;
  };
  const std::vector<Row> rows = {
      {at(1995, 3, 7, 21, 4, 9, 49), "21:04:09"},
      {at(1995, 3, 7, 21, 4, 9, 50), "21:04:10"},
      {at(1995, 3, 7, 9, 59, 59, 50), "10:00:00"},
      {at(1995, 3, 7, 23, 59, 59, 50), "00:00:00"},
      {at(1995, 3, 7, 0, 0, 0, 0), "00:00:00"},
      {at(1995, 3, 7, 12, 30, 59, 99), "12:31:00"},
      {at(2016, 12, 31, 23, 59, 60, 10), "23:59:60"},  // a leap second
      {at(2016, 12, 31, 23, 59, 60, 50), "00:00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    EXPECT_EQ(timeText(row.time), row.text);
  }
  // The time wraps to midnight while the date stays, so the last half second of the year reads
  // like the start of that same day.
  LocalTime lastMoment = at(1995, 12, 31, 23, 59, 59, 50);
  EXPECT_EQ(dateText(lastMoment) + " " + timeText(lastMoment), "12-31-1995 00:00:00");
}

}  // namespace
}  // namespace qvsum
