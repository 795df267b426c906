// Text between the program's code page 437 bytes and the UTF-16 the
// Windows calls take.
#pragma once

#include <string>
#include <string_view>

namespace qvsum {

std::wstring wideFromCp437(std::string_view bytes);
// Characters that code page 437 has no byte for become '?'.
std::string cp437FromWide(std::wstring_view text);
// The character a console cell shows for `byte`: its code page 437 glyph,
// control bytes included.
wchar_t cp437GlyphCharacter(unsigned char byte);

}  // namespace qvsum
