// File names on a file system that tells letter case apart: a name that
// does not exist as given is looked for component by component, comparing
// names folded by the program's upper-case table, the first match in byte
// order winning. So "TOSSER.LOG" reaches "tosser.log".
#pragma once

#include <string>
#include <string_view>

#include "platform/os.h"

namespace qvsum {

// The path to use for `name`: the existing file it names, or, when there is
// none, the name with the components that do exist resolved (a new file is
// then created under its own name as given).
std::string resolveFileName(Os& os, std::string_view name);

// Whether a file (or folder, or device) of that name exists by the rule
// above: what a name that also has a meaning of its own ("-", "--help")
// must be checked with before it is given that meaning.
bool fileExists(Os& os, std::string_view name);

enum class ReservedDevice { None, Keyboard, Output, CommunicationPort };

// "NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:".."LPT3:", "COM1:".."COM4:" in
// the first five characters, in any letter case.
ReservedDevice reservedDevice(std::string_view name);

}  // namespace qvsum
