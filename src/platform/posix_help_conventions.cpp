/*
 * Supplies the help's POSIX parts: an empty system word and a manual-page pointer.
 */
#include "platform/help_conventions.h"

namespace qvsum {

std::string_view systemHelpWord() { return {}; }

std::string_view furtherHelpLine() { return "More in man qvsum.\n"; }

}  // namespace qvsum
