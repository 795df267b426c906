#include "platform/port.h"

namespace qvsum {

std::optional<std::string> systemCommandTail() { return std::nullopt; }  // argv's words

}  // namespace qvsum
