#include "platform/win32_text.h"

#include <windows.h>

#include <array>

#include "base/cp437.h"

namespace qvsum {
namespace {

constexpr UINT kCodePage437 = 437;
constexpr char kEscape = '\x1B';
constexpr std::size_t kDigits = 4;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The system's own table, without glyphs for the control bytes: what a
// byte of a name means to the system.
const std::array<wchar_t, 256>& characterOfByte() {
  static const std::array<wchar_t, 256> table = [] {
    std::array<wchar_t, 256> characters{};
    for (int value = 0; value < 256; ++value) {
      char byte = static_cast<char>(value);
      wchar_t character = 0;
      if (MultiByteToWideChar(kCodePage437, MB_ERR_INVALID_CHARS, &byte, 1, &character, 1) != 1) character = 0;
      characters[static_cast<std::size_t>(value)] = character;
    }
    return characters;
  }();
  return table;
}

// The byte that stands for `character` exactly, or -1: an exact match in
// the table, never the system's best fit.
int byteOfCharacter(wchar_t character) {
  if (character == static_cast<unsigned char>(kEscape)) return -1;
  const std::array<wchar_t, 256>& table = characterOfByte();
  if (character < 0x80 && table[character] == character) return character;
  for (int value = 0x80; value < 256; ++value) {
    if (table[static_cast<std::size_t>(value)] == character) return value;
  }
  return -1;
}

int digitValue(char digit) {
  std::size_t at = kHexDigits.find(digit);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

bool wideFromProgramText(std::string_view bytes, std::wstring& text) {
  const std::array<wchar_t, 256>& table = characterOfByte();
  text.clear();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (bytes[i] != kEscape) {
      if (table[byte] == 0) return false;  // NUL would cut the name short
      text += table[byte];
      continue;
    }
    if (bytes.size() - i - 1 < kDigits) return false;
    unsigned unit = 0;
    for (std::size_t digit = 1; digit <= kDigits; ++digit) {
      int value = digitValue(bytes[i + digit]);
      if (value < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(value);
    }
    if (unit == 0) return false;
    text += static_cast<wchar_t>(unit);
    i += kDigits;
  }
  return true;
}

std::string programTextFromWide(std::wstring_view text) {
  std::string bytes;
  for (wchar_t character : text) {
    int byte = byteOfCharacter(character);
    if (byte >= 0) {
      bytes += static_cast<char>(byte);
      continue;
    }
    bytes += kEscape;
    auto unit = static_cast<unsigned>(character);
    for (int shift = 12; shift >= 0; shift -= 4) bytes += kHexDigits[(unit >> shift) & 0xF];
  }
  return bytes;
}

// The glyphs all lie in the Basic Multilingual Plane: one UTF-16 unit each.
wchar_t cp437GlyphCharacter(unsigned char byte) {
  static const std::array<wchar_t, 256> glyphs = [] {
    std::array<wchar_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
      std::string_view glyph = cp437Glyph(static_cast<unsigned char>(value));
      wchar_t character = L'?';
      MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &character, 1);
      table[static_cast<std::size_t>(value)] = character;
    }
    return table;
  }();
  return glyphs[byte];
}

}  // namespace qvsum
