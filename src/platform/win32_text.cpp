#include "platform/win32_text.h"

#include <windows.h>

#include <array>

#include "textio/cp437.h"

namespace qvsum {
namespace {

constexpr UINT kCodePage437 = 437;

}  // namespace

std::wstring wideFromCp437(std::string_view bytes) {
  if (bytes.empty()) return {};
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(kCodePage437, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kCodePage437, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::string cp437FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(kCodePage437, 0, text.data(), size, nullptr, 0, "?", nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(kCodePage437, 0, text.data(), size, bytes.data(), length, "?", nullptr);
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
