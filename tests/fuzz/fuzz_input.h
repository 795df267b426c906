// How a fuzz input is read: a header of eight bytes that choose how the
// file is read, then the file's bytes.
//
//   byte 0: bit 0  the log's line ends (LineEnds::AsFirstLineEnd), else CR only
//           bit 1  a first read made at opening (LineSource::readAtOpening) of
//                  byte 1's size
//           bit 2  the text file is asked atEnd before each line
//   bytes 2, 3: the read sizes of the two batches the lines are read into
//   bytes 4, 5: the most bytes the file gives to a read, in turn (0: no cap)
//   byte 6: its top three bits set (one input in eight): a run of 'x'
//           bytes (32,724 to 32,755, the low five bits) in front of the
//           file, so that the line length limit is within reach of small
//           inputs
//   byte 7: its top three bits set (one input in eight): a read fails, the
//           one the low five bits number (0 to 31)
//   the rest: the file
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "memory_os.h"

namespace qvsum::fuzz {

struct ReadPlan {
  bool asFirstLineEnd = false;
  std::size_t readAtOpening = 0;  // 0: no read made at opening
  std::size_t batchReads[2] = {1, 1};
  MemoryReads reads;
};

struct FuzzInput {
  ReadPlan plan;
  bool atEndBeforeEachLine = false;
  std::string file;
};

// A size a header byte stands for: every size up to 96, then odd steps
// through the small and middle sizes, around the line length limit, and
// the program's own read size.
inline std::size_t sizeFrom(std::uint8_t code) {
  if (code < 96) return 1 + code;
  if (code < 160) return 97 + (code - 96) * 61u;
  if (code < 240) return 4'096 + (code - 160) * 363u;  // up to 32,773
  return 128 * 1024 + (code - 240);
}

inline std::optional<FuzzInput> parseInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 8;
  if (size < kHeader) return std::nullopt;
  FuzzInput input;
  auto chosen = [](std::uint8_t byte) { return (byte & 0xE0) == 0xE0; };
  std::uint8_t flags = data[0];
  input.plan.asFirstLineEnd = flags & 1;
  if (flags & 2) input.plan.readAtOpening = sizeFrom(data[1]);
  input.atEndBeforeEachLine = flags & 4;
  input.plan.batchReads[0] = sizeFrom(data[2]);
  input.plan.batchReads[1] = sizeFrom(data[3]);
  input.plan.reads.caps[0] = data[4] == 0 ? 0 : sizeFrom(data[4] - 1);
  input.plan.reads.caps[1] = data[5] == 0 ? 0 : sizeFrom(data[5] - 1);
  if (chosen(data[7])) input.plan.reads.failingRead = data[7] & 0x1F;
  if (chosen(data[6])) input.file.assign(32'724 + (data[6] & 0x1F), 'x');
  input.file.append(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  return input;
}

}  // namespace qvsum::fuzz
