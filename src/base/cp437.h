// The screen's character set: how each byte looks on a UTF-8 terminal.
#pragma once

#include <string_view>

namespace qvsum {

// The UTF-8 text of the code page 437 glyph for `byte`. Never a control
// character, so no byte shown can act on the terminal.
std::string_view cp437Glyph(unsigned char byte);

}  // namespace qvsum
