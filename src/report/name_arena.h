// Storage for the area names of a list: bytes in large chunks that never
// move, each name known by an 8-byte reference (offset and length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "textio/byte_words.h"

namespace qvsum {

class NameArena {
 public:
  using Ref = std::uint64_t;

  // May throw std::bad_alloc. Names are at most 65,535 bytes. Inline
  // wherever it is called, since a list of distinct names adds one per entry.
  [[gnu::always_inline]] inline Ref add(std::string_view name) {
    if (chunks_.empty() || name.size() > kChunkSize - used_) startChunk();
    std::uint64_t offset = ((chunks_.size() - 1) << kChunkBits) | used_;
    copyBytes(chunks_.back().get() + used_, name.data(), name.size());
    used_ += name.size();
    return (offset << kLengthBits) | name.size();
  }
  std::string_view get(Ref ref) const {
    std::uint64_t offset = ref >> kLengthBits;
    const char* chunk = chunks_[static_cast<std::size_t>(offset >> kChunkBits)].get();
    return {chunk + (offset & (kChunkSize - 1)), lengthOf(ref)};
  }
  static std::size_t lengthOf(Ref ref) { return static_cast<std::size_t>(ref & kLengthMask); }

 private:
  static constexpr int kLengthBits = 16;
  static constexpr std::uint64_t kLengthMask = (1u << kLengthBits) - 1;
  static constexpr int kChunkBits = 20;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

  void startChunk();

  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = kChunkSize;  // of the last chunk
};

}  // namespace qvsum
