/*
 * Cuts the program's name off a raw command line and strips one enclosing pair of quotes,
 * returning views into the caller's text.
 */
#include "platform/win32_command_line.h"

namespace qvsum {
namespace {

bool blank(wchar_t character) { return character == L' ' || character == L'\t'; }

}  // namespace

std::wstring_view textAfterProgramName(std::wstring_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    end = commandLine.find(L'"', 1);
    // With no closing quote the whole line counts as the name and the tail is empty.
    end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
  } else {
    while (end < commandLine.size() && !blank(commandLine[end])) ++end;
  }
  std::wstring_view tail = commandLine.substr(end);
  // One blank only: `p  x` yields ` x`.
  if (!tail.empty() && blank(tail.front())) tail.remove_prefix(1);
  return tail;
}

std::wstring_view withoutEnclosingQuotes(std::wstring_view tail) {
  std::size_t first = tail.find_first_not_of(L' ');
  std::size_t last = tail.find_last_not_of(L' ');
  if (first == std::wstring_view::npos || last == first || tail[first] != L'"' || tail[last] != L'"') return tail;
  std::wstring_view name = tail.substr(first + 1, last - first - 1);
  // `"a" "b"` has quotes inside the outer pair, so it comes back whole.
  return name.find(L'"') == std::wstring_view::npos ? name : tail;
}

}  // namespace qvsum
