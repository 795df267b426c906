#include "report/name_arena.h"

#include "report/name_hash.h"

namespace qvsum {

void NameArena::startChunk() {
  chunks_.reserve(chunks_.size() + 1);
  chunks_.emplace_back(new char[kChunkSize + kNameWordBytes]);  // the last name's words are read whole
  used_ = 0;
}

}  // namespace qvsum
