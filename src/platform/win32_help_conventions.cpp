#include "platform/help_conventions.h"

namespace qvsum {

std::string_view systemHelpWord() { return "/?"; }

// Windows has no manual pages: the text that comes with the program.
std::string_view furtherHelpLine() { return "/? shows this help too. More in README.txt beside qvsum.exe.\n"; }

}  // namespace qvsum
