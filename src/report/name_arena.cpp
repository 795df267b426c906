#include "report/name_arena.h"

#include <cstring>

#include "report/name_hash.h"

namespace qvsum {

NameArena::Ref NameArena::add(std::string_view name) {
  if (chunks_.empty() || name.size() > kChunkSize - used_) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.emplace_back(new char[kChunkSize + kNameWordBytes]);  // the last name's words are read whole
    used_ = 0;
  }
  std::uint64_t offset = ((chunks_.size() - 1) << kChunkBits) | used_;
  if (!name.empty()) std::memcpy(chunks_.back().get() + used_, name.data(), name.size());
  used_ += name.size();
  return (offset << kLengthBits) | name.size();
}

}  // namespace qvsum
