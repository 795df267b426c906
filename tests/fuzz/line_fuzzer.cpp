// Fuzzes the log's line reader and the line classifier together, line by
// line and a stretch at a time cut into pieces, with the marks of each
// line. Each input
// is a small header that picks the read sizes, followed by the file's bytes;
// every line read and every classification is checked against a plain,
// byte-at-a-time statement of the rules written here, independent of the
// program's own code.
//
// Input layout:
//   byte 0: read request size (1..64, or a large size when the high bit is set)
//   byte 1: short-read pattern of the memory file (0 = always full reads)
//   byte 2: when odd, bytes 3 and 4 give a run of 'x' bytes (32,736 and up)
//           put in front of the file, so that the 32,750-byte limit is within
//           reach of small inputs
//   the rest: the file
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logpass/line_classifier.h"
#include "platform/os.h"
#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/line_reader.h"
#include "textio/piece_lines.h"

namespace {

using qvsum::FatalError;
using qvsum::Location;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "mismatch: %s\n", what);
  std::abort();
}

void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

// A file held in memory; reads give at most `chunk` bytes, fewer when the
// short-read pattern says so, so that every refill path is taken.
class MemoryOs final : public qvsum::Os {
 public:
  MemoryOs(std::string_view bytes, std::uint8_t shortReads) : bytes_(bytes), pattern_(shortReads) {}

  std::int64_t open(const std::string&, qvsum::OpenAccess, bool) override { return -ENOSYS; }
  std::int64_t openStandardInput() override { return -ENOSYS; }
  std::int64_t read(int fd, void* buffer, std::size_t size) override {
    check(fd == kFd, "read on an unknown descriptor");
    check(size > 0, "read of zero bytes");
    std::size_t left = bytes_.size() - position_;
    std::size_t count = size < left ? size : left;
    if (pattern_ != 0 && count > 1) {
      // Rotate through the pattern's bits: a set bit halves this request.
      bool shorten = (pattern_ >> (calls_ % 8)) & 1;
      if (shorten) count = 1 + (count - 1) / 2;
    }
    ++calls_;
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<std::int64_t>(count);
  }
  std::int64_t write(int, const void*, std::size_t) override { return -EBADF; }
  std::int64_t seek(int, std::uint64_t) override { return -ESPIPE; }
  int truncate(int, std::uint64_t) override { return -EBADF; }
  int close(int) override { return 0; }
  int unlink(const std::string&) override { return -ENOENT; }
  int fileStatus(int, qvsum::FileStatus&) override { return -EBADF; }
  int pathStatus(const std::string&, qvsum::FileStatus&) override { return -ENOENT; }
  int listDirectory(const std::string&, std::vector<std::string>&) override { return -ENOTDIR; }
  int lockExclusive(int, bool) override { return 0; }

  static constexpr int kFd = 3;

 private:
  std::string_view bytes_;
  std::uint8_t pattern_;
  std::size_t position_ = 0;
  std::size_t calls_ = 0;
};

// The line rules, one byte at a time: a CR ends a line and takes one LF
// right after it along; a lone LF is data; the first 0x1A ends the file; a
// line of more than 32,750 bytes is error 15.
struct ReferenceLine {
  std::string_view text;
  bool tooLong = false;
};

std::vector<ReferenceLine> referenceLines(std::string_view file) {
  std::size_t end = 0;
  while (end < file.size() && file[end] != 0x1A) ++end;
  std::vector<ReferenceLine> lines;
  std::size_t position = 0;
  while (position < end) {
    std::size_t start = position;
    while (position < end && file[position] != '\r') ++position;
    ReferenceLine line{file.substr(start, position - start)};
    line.tooLong = line.text.size() > 32'750;
    lines.push_back(line);
    if (line.tooLong) break;  // the run ends there
    if (position < end) {
      ++position;  // the CR
      if (position < end && file[position] == '\n') ++position;
    }
  }
  return lines;
}

// The classification rules, spelled out with plain loops.
bool occursAt(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text[at + i] != word[i]) return false;
  }
  return true;
}

bool contains(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (occursAt(text, at, word)) return true;
  }
  return false;
}

std::string withoutLeadingCopies(std::string text, std::string_view word) {
  std::size_t cut = 0;
  while (occursAt(text, cut, word)) cut += word.size();
  return text.substr(cut);
}

struct ReferenceEntries {
  std::optional<std::string> toss;
  std::optional<std::string> scan;
};

ReferenceEntries referenceClassify(std::string_view read) {
  std::size_t blanks = 0;
  while (blanks < read.size() && read[blanks] == ' ') ++blanks;
  std::string line(read.substr(blanks));
  ReferenceEntries entries;
  if (contains(line, "Processing Message in")) {
    line = withoutLeadingCopies(line, "Processing Message in ");
    entries.toss = line;
  }
  if (contains(line, "Scanning ") && !contains(line, "Scanning Message Base")) {
    entries.scan = withoutLeadingCopies(line, "Scanning ");
  }
  return entries;
}

void checkEntries(std::string_view line, const qvsum::LineEntries& got) {
  ReferenceEntries want = referenceClassify(line);
  check(got.hasToss == want.toss.has_value(), "toss test");
  check(got.hasScan == want.scan.has_value(), "scan test");
  if (want.toss) check(got.tossEntry == *want.toss, "toss entry");
  if (want.scan) check(got.scanEntry == *want.scan, "scan entry");
  // Entries are views into the line (no copies in the log pass).
  for (std::string_view entry : {got.tossEntry, got.scanEntry}) {
    if (entry.empty()) continue;
    check(entry.data() >= line.data() && entry.data() + entry.size() <= line.data() + line.size(),
          "entry outside its line");
  }
}

void checkClassification(std::string_view line) { checkEntries(line, qvsum::classifyLine(line)); }

// The error number the call ended the run with, if it did.
std::optional<int> fatalNumberOf(auto&& call) {
  try {
    call();
  } catch (const FatalError& failure) {
    return failure.errorNumber;
  }
  return std::nullopt;
}

// The marks a line must be given: "Pr" and "Sc" starts, every bit from 64
// bytes on.
qvsum::LineMarks referenceMarks(std::string_view line) {
  if (line.size() >= 64) return {~std::uint64_t{0}, ~std::uint64_t{0}};
  qvsum::LineMarks marks;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == 'P' && line[i + 1] == 'r') marks.first |= std::uint64_t{1} << i;
    if (line[i] == 'S' && line[i + 1] == 'c') marks.second |= std::uint64_t{1} << i;
  }
  return marks;
}

// The same file a stretch at a time, as the log pass takes it: each
// stretch cut into `pieces` pieces at line ends, each piece's lines found
// on their own (with reads made ahead when the read size is large), their
// marks as they must be and the marked classification the same as the
// plain one.
class PieceTaker {
 public:
  PieceTaker(std::size_t pieces, const std::vector<ReferenceLine>& expected) : pieces_(pieces), expected_(expected) {}

  bool start(std::string_view bytes, bool fileEnds) {
    bytes_ = bytes;
    fileEnds_ = fileEnds;
    return true;
  }
  std::size_t finish() {
    qvsum::cutAtLineEnds(bytes_, pieces_, starts_);
    check(starts_.front() == 0 && starts_.back() == bytes_.size(), "pieces cover the stretch");
    qvsum::PieceLines lines;
    for (std::size_t i = 0; i + 1 < starts_.size(); ++i) {
      std::string_view piece = bytes_.substr(starts_[i], starts_[i + 1] - starts_[i]);
      marks_.assign(qvsum::line_stops::marksFor(piece.size()), qvsum::BlockMarks{});
      lines = qvsum::forEachPieceLine<qvsum::MarkerStarts>(
          piece.data(), piece.size(), fileEnds_ && i + 2 == starts_.size(), qvsum::LineReader::kMaxLineLength,
          stops_, marks_.data(), [&](std::string_view line, qvsum::LineMarks marks) {
            check(next < expected_.size() && !expected_[next].tooLong, "a piece line that should not be");
            check(line == expected_[next].text, "piece line bytes");
            qvsum::LineMarks want = referenceMarks(line);
            check(marks.first == want.first && marks.second == want.second, "piece line marks");
            checkEntries(line, qvsum::classifyMarkedLine(line, marks));
            ++next;
          });
      if (lines.end == qvsum::PieceEnd::LineTooLong) qvsum::fatalError(qvsum::error::kLineTooLong, Location::LogReadLine);
      if (lines.end == qvsum::PieceEnd::FileEnded) return qvsum::LineReader::kFileEnded;
      check(i + 2 == starts_.size() || lines.taken == piece.size(), "a piece not taken whole");
    }
    return starts_[starts_.size() - 2] + lines.taken;
  }

  std::size_t next = 0;

 private:
  std::size_t pieces_;
  const std::vector<ReferenceLine>& expected_;
  std::string_view bytes_;
  bool fileEnds_ = false;
  std::vector<std::size_t> starts_;
  std::uint32_t stops_[qvsum::line_stops::kBatch + qvsum::line_stops::kBlock];
  std::vector<qvsum::BlockMarks> marks_;
};

void checkSpannedLines(std::string_view file, std::size_t chunk, std::uint8_t shortReads, std::size_t pieces,
                       const std::vector<ReferenceLine>& expected) {
  MemoryOs os(file, shortReads);
  qvsum::LineReader reader(os, chunk);
  reader.attach(MemoryOs::kFd);
  PieceTaker taker(pieces, expected);
  auto failure = fatalNumberOf([&] { reader.forEachSpan(taker, Location::LogAtEnd, Location::LogReadLine); });
  bool endsTooLong = !expected.empty() && expected.back().tooLong;
  check(taker.next == expected.size() - (endsTooLong ? 1 : 0), "lines taken in pieces");
  check(endsTooLong ? failure == qvsum::error::kLineTooLong : !failure, "the end of the pieces");
}

std::size_t chunkFrom(std::uint8_t byte) {
  if (byte & 0x80) return (byte & 1) ? 128 * 1024 : 32 * 1024 + (byte & 0x7F);
  return 1 + (byte % 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::size_t chunk = chunkFrom(data[0]);
  std::uint8_t shortReads = data[1];
  std::string file;
  std::size_t skip = 3;
  if ((data[2] & 1) && size >= 5) {
    file.assign(32'736 + (data[3] | ((data[4] & 0x0F) << 8)) % 64, 'x');
    skip = 5;
  }
  file.append(reinterpret_cast<const char*>(data) + skip, size - skip);

  std::vector<ReferenceLine> expected = referenceLines(file);
  checkSpannedLines(file, chunk, shortReads, 1 + (data[2] >> 1) % 7, expected);
  MemoryOs os(file, shortReads);
  qvsum::LineReader reader(os, chunk);
  reader.attach(MemoryOs::kFd);

  for (const ReferenceLine& line : expected) {
    check(!reader.atEnd(Location::LogAtEnd), "at the end too early");
    if (line.tooLong) {
      auto failure = fatalNumberOf([&] { reader.readLine(Location::LogReadLine); });
      check(failure == qvsum::error::kLineTooLong, "an over-long line without error 15");
      return 0;
    }
    std::string_view got;
    check(!fatalNumberOf([&] { got = reader.readLine(Location::LogReadLine); }), "a line refused");
    check(got == line.text, "line bytes");
    checkClassification(got);
  }
  check(reader.atEnd(Location::LogAtEnd), "not at the end after the last line");
  check(reader.atEnd(Location::LogAtEnd), "at the end only once");
  auto failure = fatalNumberOf([&] { reader.readLine(Location::LogReadLine); });
  check(failure == qvsum::error::kInputPastEnd, "a line read past the end without error 62");
  check(reader.atEnd(Location::LogAtEnd), "the end forgotten after error 62");
  return 0;
}
