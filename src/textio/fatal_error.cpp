/*
 * Turns a failure into a thrown FatalError and, later, into text for the screen or the standard
 * error. The file name is copied into the exception itself, and both report classes append their
 * parts to arrays they hold, so no step here allocates. FatalErrorLine reuses the row made by
 * FatalReportText, which keeps the two reports alike.
 */
#include "textio/fatal_error.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "textio/error_meanings.h"
#include "base/program_identity.h"

namespace qvsum {
namespace {

constexpr std::string_view kCutMark = "...";

// The texts are built in buffers sized for them at their longest.
void appendTo(char* bytes, std::size_t& size, std::string_view part) {
  // appendTo checks no bounds: a part added to a report must be counted into the size of its
  // array.
  if (part.empty()) return;  // an empty view may hold no pointer, which memcpy must not get
  std::memcpy(bytes + size, part.data(), part.size());
  size += part.size();
}

}  // namespace

FailedFileName::FailedFileName(std::string_view name) {
  if (name.size() <= kRoom) {
    appendTo(bytes_, size_, name);
  } else {
    // A name of 1025 bytes keeps its first 1021, and the mark's three fill the room to exactly
    // 1024.
    appendTo(bytes_, size_, name.substr(0, kRoom - kCutMark.size()));
    appendTo(bytes_, size_, kCutMark);
  }
}

void fatalError(int errorNumber, Location location) { throw FatalError{errorNumber, location, {}}; }

void fatalError(int errorNumber, Location location, std::string_view fileName) {
  throw FatalError{errorNumber, location, FailedFileName(fileName)};
}

// At their longest the parts take 6 + 10 + 13 + 10 = 39 bytes of the 48, as a 32-bit number has at
// most ten digits.
FatalReportText::FatalReportText(int errorNumber, Location location) {
  append("Error ");
  appendDigits(static_cast<std::uint32_t>(errorNumber));
  append(" at pgm-ctr: ");
  appendDigits(static_cast<std::uint32_t>(location));
}

void FatalReportText::append(std::string_view part) { appendTo(bytes_, size_, part); }

void FatalReportText::appendDigits(std::uint32_t value) {
  char* end = std::to_chars(bytes_ + size_, bytes_ + sizeof bytes_, value).ptr;
  size_ = static_cast<std::size_t>(end - bytes_);
}

FatalErrorLine::FatalErrorLine(const FatalError& failure) {
  append(kCommandName);
  append(": ");
  append(FatalReportText(failure.errorNumber, failure.location).text());
  if (!failure.file.empty()) {
    append(": ");
    append(failure.file.text());
  }
  if (std::string_view meaning = errorMeaning(failure.errorNumber); !meaning.empty()) {
    append(": ");
    append(meaning);
  }
  append("\n");
}

void FatalErrorLine::append(std::string_view part) { appendTo(bytes_, size_, part); }

}  // namespace qvsum
