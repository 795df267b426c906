// The command tail on Windows is the raw text after the program's name.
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

}  // namespace
}  // namespace qvsum
