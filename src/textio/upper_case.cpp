#include "textio/upper_case.h"

namespace qvsum {

unsigned char toUpperCase(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 'a' + 'A');
  switch (byte) {
    case 0x84: return 0x8E;  // a umlaut
    case 0x94: return 0x99;  // o umlaut
    case 0x81: return 0x9A;  // u umlaut
    case 0x82: return 0x90;  // e acute
    case 0xA4: return 0xA5;  // n tilde
    case 0x86: return 0x8F;  // a ring
    case 0x87: return 0x80;  // c cedilla
    default: return byte;    // other accented letters have no capital here
  }
}

std::string toUpperCase(std::string_view text) {
  std::string result(text);
  for (char& byte : result) byte = static_cast<char>(toUpperCase(static_cast<unsigned char>(byte)));
  return result;
}

}  // namespace qvsum
