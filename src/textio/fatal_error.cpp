#include "textio/fatal_error.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace qvsum {

void fatalError(int errorNumber, Location location) { throw FatalError{errorNumber, location}; }

FatalReportText::FatalReportText(int errorNumber, Location location) {
  append("Error ");
  appendDigits(static_cast<std::uint32_t>(errorNumber));
  append(" at pgm-ctr: ");
  appendDigits(static_cast<std::uint32_t>(location));
  bytes_[size_] = '\n';  // just beyond the text: line() takes it
}

void FatalReportText::append(std::string_view part) {
  std::memcpy(bytes_ + size_, part.data(), part.size());
  size_ += part.size();
}

void FatalReportText::appendDigits(std::uint32_t value) {
  char* end = std::to_chars(bytes_ + size_, bytes_ + sizeof bytes_, value).ptr;
  size_ = static_cast<std::size_t>(end - bytes_);
}

}  // namespace qvsum
