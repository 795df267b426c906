// The log's name from the command tail, and the tail from the words of the
// command line.
#include "run/log_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvsum {
namespace {

// One row of the table: logNameFrom(tail) must equal logName byte for byte. The name becomes part
// of the test's name, so it must be unique and hold no blanks or punctuation.
struct NameCase {
  const char* name;
  // A std::string, since a row can hold a zero byte that a C string would end at.
  std::string tail;
  std::string logName;
};

// GoogleTest finds this by the argument's namespace and shows the row's name on failure.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class LogNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LogNameTest, FromTheCommandTail) { EXPECT_EQ(logNameFrom(GetParam().tail), GetParam().logName); }

// Only leading blanks go: " \t x" loses one blank, stops at the tab and gives "\t X". "\xFF" "a"
// is split because the escape would otherwise take the a as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    CommandTails, LogNameTest,
    ::testing::Values(
        NameCase{"NoTail", "", "QUORVEX.LOG"},
        NameCase{"BlanksOnly", "     ", "QUORVEX.LOG"},
        NameCase{"BlankAndLowerCaseDefault", " quorvex.log", "QUORVEX.LOG"},
        NameCase{"TwoWordsKeepTheirBlank", " my log.txt", "MY LOG.TXT"},
        NameCase{"TrailingBlanksKept", "  tosser.log  ", "TOSSER.LOG  "},
        NameCase{"LeadingTabKept", "\ttosser.log", "\tTOSSER.LOG"},
        NameCase{"BlankThenTabKeepsTheTab", " \t x", "\t X"},
        NameCase{"TabOnlyIsAName", "\t", "\t"},
        NameCase{"PathAndDigitsKept", " c:\\logs\\q1.log", "C:\\LOGS\\Q1.LOG"},
        NameCase{"UmlautBecomesCapital", " \x84" "rger.log", "\x8E" "RGER.LOG"},
        NameCase{"GraveAccentStays", " \x85.log", "\x85.LOG"},
        NameCase{"EveryMappedLetter", "\x84\x94\x81\x82\xA4\x86\x87", "\x8E\x99\x9A\x90\xA5\x8F\x80"},
        NameCase{"OtherAccentsAndCapitalsStay", "\x8A\x8E\x99\xE1", "\x8A\x8E\x99\xE1"},
        NameCase{"OnlyAToZAreAscii", "`az{@AZ[", "`AZ{@AZ["},
        NameCase{"NulInsideKept", std::string(" a\0b", 4), std::string("A\0B", 3)},
        NameCase{"NonBreakingSpaceIsNoBlank", "\xFF" "a", "\xFF" "A"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(CommandTailTest, JoinsTheWordsWithOneBlankEach) {
  struct Case {
    // No null pointer ends the list, so the count alone bounds the reading.
    std::vector<const char*> arguments;
    std::string tail;
  };
  // The first word is left out. Two empty words still give the one blank between them.
  for (const Case& c : {Case{{"qvsum"}, ""}, Case{{"qvsum", "tosser.log"}, "tosser.log"},
                        Case{{"qvsum", "my", "log.txt"}, "my log.txt"},
                        Case{{"qvsum", " a ", "b"}, " a  b"}, Case{{"qvsum", "", ""}, " "}}) {
    EXPECT_EQ(commandTailFrom(static_cast<int>(c.arguments.size()), c.arguments.data()), c.tail);
  }
}

// With a count of zero not even the first word may be read, as the pointer is null.
TEST(CommandTailTest, NoWordsAtAllGiveAnEmptyTail) {
  EXPECT_EQ(commandTailFrom(0, nullptr), "");
}

}  // namespace
}  // namespace qvsum
