/*
 * Joins the command line's words into one tail and makes the log's name from such a tail.
 */
#include "run/log_name.h"

#include "textio/upper_case.h"

namespace qvsum {

std::string logNameFrom(std::string_view commandTail) {
  std::string_view name = withoutLeadingBlanks(commandTail);
  if (name.empty()) return std::string(kDefaultLogName);
  return toUpperCase(name);
}

std::string commandTailFrom(int argumentCount, const char* const* arguments) {
  std::string tail;
  // Starts at 1 to pass over the program name; without further words the tail stays empty.
  for (int i = 1; i < argumentCount; ++i) {
    if (i > 1) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

}  // namespace qvsum
