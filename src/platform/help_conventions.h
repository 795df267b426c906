// How the system's own command-line programs are asked for help, and where
// their usage sends the reader for more.
#pragma once

#include <string_view>

namespace qvsum {

// The system's own word for help beside --help and -h ("/?" on Windows);
// empty where there is none.
std::string_view systemHelpWord();
// The usage text's last line, ended by a line end.
std::string_view furtherHelpLine();

}  // namespace qvsum
