// Names between the program's code page 437 bytes and the system's UTF-16:
// each name reaches the system as it was given, never as a look-alike.
#include "platform/win32_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/upper_case.h"

namespace qvsum {
namespace {

std::wstring wideOf(std::string_view bytes) {
  std::wstring text;
  EXPECT_TRUE(wideFromProgramText(bytes, text)) << bytes;
  return text;
}

TEST(Win32Text, EveryCodePage437ByteIsItsOwnCharacterBothWays) {
  for (int value = 1; value < 256; ++value) {
    if (value == 0x1B) continue;  // the escape's own byte: below
    std::string byte(1, static_cast<char>(value));
    std::wstring character = wideOf(byte);
    ASSERT_EQ(character.size(), 1u) << value;
    EXPECT_EQ(programTextFromWide(character), byte) << value;
  }
  EXPECT_EQ(wideOf("\x8E" "rger.log"), L"\u00C4rger.log");
  EXPECT_EQ(wideOf("\x01"), L"\x0001");  // a control, as the system reads it, not the glyph
}

// The look-alikes the system's best fit would give: O for Ø, z for ž, a dot
// for a full-width dot, 0x01 for the face. Each keeps its own character.
TEST(Win32Text, CharactersOutsideCodePage437KeepTheirOwnForm) {
  const std::vector<std::wstring> names = {
      L"\u00D8x.log", L"\u017Elu\u0165.log", L"\uFF0E\uFF0E\uFF0Ftosser.log", L"\u263A.log",
      L"\x001B.log",  L"\U0001F600.log",     L"\xD800lone",  // a lone surrogate, as the system allows
  };
  for (const std::wstring& name : names) {
    std::string bytes = programTextFromWide(name);
    EXPECT_EQ(wideOf(bytes), name);
    // The upper-case rule is for code page 437 letters only.
    EXPECT_EQ(wideOf(toUpperCase(bytes)).substr(0, 1), name.substr(0, 1));
  }
  EXPECT_NE(programTextFromWide(L"\u00D8x.log"), "Ox.log");
  EXPECT_NE(programTextFromWide(L"\u263A"), "\x01");
  EXPECT_EQ(wideOf(toUpperCase(programTextFromWide(L"\u00F8x.log"))), L"\u00F8X.LOG");
}

TEST(Win32Text, BytesThatNoNameCouldGiveAreRefused) {
  std::wstring text;
  for (std::string_view bytes : {std::string_view("a\x1B" "00D", 5), std::string_view("\x1B" "00d8", 5),
                                 std::string_view("\x1B" "0000", 5), std::string_view("\x1Bzzzz", 5),
                                 std::string_view("a\0b", 3), std::string_view("\x1B", 1)}) {
    EXPECT_FALSE(wideFromProgramText(bytes, text)) << bytes;
  }
}

}  // namespace
}  // namespace qvsum
