#include "report/name_hash.h"

#include <cstring>

namespace qvsum {

bool sameLongName(std::string_view left, std::string_view right) {
  return left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace qvsum
