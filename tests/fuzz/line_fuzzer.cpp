// The fast fuzz target of the line reading and the classifier, all in
// memory: the header of each input (fuzz_input.h) picks the line ends, the
// batches' read sizes, how the file cuts its reads and which read fails;
// the file is read with the line source and through a text file, and every
// line and every classification is compared with line_rules.h.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "line_reading_checks.h"
#include "line_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = qvsum::fuzz::parseInput(data, size);
  if (!input) return 0;
  auto expected = qvsum::fuzz::expectedLines(input->file, input->plan.asFirstLineEnd, true);
  qvsum::fuzz::checkLineSource(input->file, expected, input->plan);
  qvsum::fuzz::checkClaimedBatches(input->file, expected, input->plan);
  qvsum::fuzz::checkTextFile(input->file, expected, input->plan, input->atEndBeforeEachLine);
  return 0;
}
