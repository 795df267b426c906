// Text between the program's bytes and the UTF-16 the Windows calls take.
// The program's bytes are code page 437. A name must reach the system as it
// was given, so a character that code page 437 has no byte for is never
// swapped for a look-alike: it travels in the bytes as ESC and its UTF-16
// unit in four upper-case hexadecimal digits. ESC itself is written so too,
// which keeps the form unambiguous, and the upper-case table leaves every
// byte of it alone. No Windows file name holds ESC, so no name given in code
// page 437 alone is read as such a form.
#pragma once

#include <string>
#include <string_view>

namespace qvsum {

// False, with `text` unspecified, for bytes that hold ESC other than in the
// form above, or NUL: no name that could be passed on unchanged.
bool wideFromProgramText(std::string_view bytes, std::wstring& text);
std::string programTextFromWide(std::wstring_view text);
// The character a console cell shows for `byte`: its code page 437 glyph,
// control bytes included.
wchar_t cp437GlyphCharacter(unsigned char byte);

}  // namespace qvsum
