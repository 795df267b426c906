// The checks both fuzz targets make on one input: the file read with the
// line source into batches and walked with the line cursor, each line
// classified, and the same file read line by line through a text file;
// all compared with line_rules.h. A mismatch aborts.
#pragma once

#include <string_view>

#include "fuzz_input.h"
#include "line_rules.h"

namespace qvsum::fuzz {

// `expected` is what expectedLines gives for the whole file.
void checkLineSource(std::string_view file, const ExpectedLines& expected, const ReadPlan& plan);
// The same file read at offsets: batches claimed, read out of order and
// finished in order.
void checkClaimedBatches(std::string_view file, const ExpectedLines& expected, const ReadPlan& plan);
// A text file reads ahead and into batches of one size: batchReads[0].
void checkTextFile(std::string_view file, const ExpectedLines& expected, const ReadPlan& plan,
                   bool atEndBeforeEachLine);

}  // namespace qvsum::fuzz
