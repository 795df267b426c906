// Sorting references to names by their bytes, in unsigned byte order with
// a name that begins another first.
#pragma once

#include <cstddef>

#include "report/name_arena.h"

namespace qvsum {

// A most-significant-byte-first radix sort, in place: one byte of each name
// is looked at per level instead of whole names compared again and again.
// Needs two bytes a name of working memory and a list of the groups still
// to sort, all on the heap; may throw std::bad_alloc.
void sortNames(const NameArena& arena, NameArena::Ref* refs, std::size_t count);

}  // namespace qvsum
