// The fuzz target of the line reading one byte a read: the same inputs as
// line_fuzzer.cpp, but every read asks for one byte and gets it, so that
// each line end, CR LF pair and 0x1A lies at a read boundary. Slower per
// input; the fast target does the bulk of the fuzzing.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "line_reading_checks.h"
#include "line_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = qvsum::fuzz::parseInput(data, size);
  if (!input) return 0;
  qvsum::fuzz::ReadPlan plan = input->plan;
  if (plan.readAtOpening > 0) plan.readAtOpening = 1;
  plan.batchReads[0] = plan.batchReads[1] = 1;
  plan.reads.caps[0] = plan.reads.caps[1] = 1;
  // One byte a read: the failure may lie deeper in the file.
  if (plan.reads.failingRead > 0) plan.reads.failingRead *= 61;
  auto expected = qvsum::fuzz::expectedLines(input->file, plan.asFirstLineEnd, true);
  qvsum::fuzz::checkLineSource(input->file, expected, plan);
  qvsum::fuzz::checkTextFile(input->file, expected, plan, input->atEndBeforeEachLine);
  return 0;
}
