#include "platform/win32_command_line.h"

namespace qvsum {
namespace {

bool blank(wchar_t character) { return character == L' ' || character == L'\t'; }

}  // namespace

std::wstring_view textAfterProgramName(std::wstring_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    end = commandLine.find(L'"', 1);
    end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
  } else {
    while (end < commandLine.size() && !blank(commandLine[end])) ++end;
  }
  std::wstring_view tail = commandLine.substr(end);
  if (!tail.empty() && blank(tail.front())) tail.remove_prefix(1);
  return tail;
}

}  // namespace qvsum
