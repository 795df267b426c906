// How the system writes paths: which characters part a path's components.
#pragma once

namespace qvsum {

bool isPathSeparator(char character);
// The one new paths are joined with.
char pathSeparator();

}  // namespace qvsum
