/*
 * Decides whether the command tail asks for a run, the help or the version, and builds the texts
 * of the two answers. commandRequestFrom matches the tail through optionNamed, then lets an
 * existing file of that name win. The text functions write nothing themselves; Run::answer puts
 * out what they return.
 */
#include "run/command_options.h"

#include "platform/help_conventions.h"
#include "run/log_name.h"
#include "textio/file_names.h"
#include "base/program_identity.h"

namespace qvsum {
namespace {

constexpr std::string_view kUsage =
    "Usage: qvsum [LOG | -]\n"
    "Summarises a message tosser's log: appends the message areas tossed and scanned,\n"
    "each with its count, to the report qvsum.rpt in the current folder, showing the\n"
    "progress on the terminal. LOG is QUORVEX.LOG when none is given; - reads the log\n"
    "from the standard input.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the name and version and exit\n"
    "\n"
    "Exit status: 0 done, 1 could not start, else the error number the screen shows.\n";

// After the name and version, who holds the copyright and on what terms
// the program may be used, as LICENSE says.
constexpr std::string_view kCopyrightAndLicence =
    "Copyright (C) 2026 the QVSUM authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The whole tail must match, in this letter case: "--help x" or "--HELP" means a run.
CommandRequest optionNamed(std::string_view word) {
  if (word == "--help" || word == "-h") return CommandRequest::Help;
  // An empty system word must not match, or an empty tail would show the help instead of reading
  // the default log.
  if (!systemHelpWord().empty() && word == systemHelpWord()) return CommandRequest::Help;
  if (word == "--version") return CommandRequest::Version;
  return CommandRequest::Run;
}

}  // namespace

CommandRequest commandRequestFrom(std::string_view commandTail, Os& os) {
  CommandRequest request = optionNamed(withoutLeadingBlanks(commandTail));
  // The file is looked for only when an option matched; for "--help" the name tried is "--HELP",
  // as a run would use it.
  if (request != CommandRequest::Run && fileExists(os, logNameFrom(commandTail))) return CommandRequest::Run;
  return request;
}

// Its last line says where the system's users look for more.
std::string_view usageText() {
  // Static, so that the returned view stays good after the call.
  static const std::string text = std::string(kUsage) + std::string(furtherHelpLine());
  return text;
}

std::string versionText() {
  std::string text(kProgramName);
  text += ' ';
  text += kProgramVersion;
  text += '\n';
  text += kCopyrightAndLicence;
  return text;
}

}  // namespace qvsum
