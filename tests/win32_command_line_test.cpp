// The command tail on Windows is the raw text after the program's name,
// a name in quotes without them.
#include "platform/win32_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvsum {
namespace {

TEST(Win32CommandLine, TheTailIsTheRawTextAfterTheProgramsName) {
  struct Row {
    std::wstring_view line;
    std::wstring_view tail;
  };
  const std::vector<Row> rows = {
      {L"qvsum.exe", L""},
      {L"qvsum.exe tosser.log", L"tosser.log"},
      {L"qvsum tosser.log  more \"as typed\"", L"tosser.log  more \"as typed\""},
      {L"qvsum.exe  two blanks", L" two blanks"},
      {L"qvsum\ttabbed", L"tabbed"},
      {L"\"C:\\Program Files\\qvsum.exe\" tosser.log", L"tosser.log"},
      {L"\"C:\\Program Files\\qvsum.exe\"tosser.log", L"tosser.log"},
      {L"\"unclosed quote tosser.log", L""},
      {L"", L""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(textAfterProgramName(row.line), row.tail) << std::string(row.line.begin(), row.line.end());
  }
}

// As cmd's completion, "Copy as path" and a dropped file give a name.
TEST(Win32CommandLine, OneNameInQuotesIsThatName) {
  struct Row {
    std::wstring_view tail;
    std::wstring_view name;
  };
  const std::vector<Row> rows = {
      {L"\"my log.txt\"", L"my log.txt"},
      {L"\"tosser.log\"", L"tosser.log"},
      {L"  \"C:\\qv blank\\tosser.log\"", L"C:\\qv blank\\tosser.log"},
      {L"\"tosser.log\"  ", L"tosser.log"},
      {L"\"\"", L""},
      // Anything else stays as it is.
      {L"\"", L"\""},
      {L"\"a\" \"b\"", L"\"a\" \"b\""},
      {L"\"a\"b\"", L"\"a\"b\""},
      {L"\"unclosed", L"\"unclosed"},
      {L"x \"quoted\"", L"x \"quoted\""},
      {L"\t\"tabbed\"", L"\t\"tabbed\""},
      {L"tosser.log", L"tosser.log"},
      {L"", L""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(withoutEnclosingQuotes(row.tail), row.name) << std::string(row.tail.begin(), row.tail.end());
  }
}

}  // namespace
}  // namespace qvsum
