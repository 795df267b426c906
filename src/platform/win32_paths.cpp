/*
 * Accepts both slashes as parting a path, but supplies the backslash.
 */
#include "platform/paths.h"

namespace qvsum {

bool isPathSeparator(char character) { return character == '\\' || character == '/'; }

char pathSeparator() { return '\\'; }

}  // namespace qvsum
