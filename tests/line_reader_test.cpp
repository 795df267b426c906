// Reading lines out of files on disk, every case under several read sizes so
// that each buffer boundary (a CR at the end of one read and its LF at the
// start of the next, a 0x1A at the start of a read, a long line spanning
// many reads) is met.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix_os.h"
#include "support/fatal_capture.h"
#include "support/temp_dir.h"
#include "textio/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/file_table.h"
#include "textio/line_reader.h"
#include "textio/piece_lines.h"

namespace qvsum {
namespace {

using testing::fatalErrorOf;
using testing::TempDir;
using testing::writeFile;

constexpr Location kAt = Location::LogReadLine;
constexpr std::size_t kLongest = 32'750;

struct ReadCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;  // read before the end, or before the error
  int error = 0;                   // 0: the file ends normally
};

std::string repeated(std::size_t count, char byte) { return std::string(count, byte); }

// Lines of every length from 0 to 300, some ending in CR alone, so that the
// boundaries fall everywhere in a file several reads long.
ReadCase manyLines() {
  ReadCase generated{"many lines of varied lengths", "", {}};
  for (std::size_t length = 0; length <= 300; length += 7) {
    std::string line(length, static_cast<char>('a' + length % 26));
    generated.content += line + (length % 3 == 0 ? "\r" : "\r\n");
    generated.lines.push_back(line);
  }
  return generated;
}

std::string lineFeedOnly(std::size_t atLeast) {
  std::string text;
  while (text.size() <= atLeast) text += "short line\n";
  return text;
}

std::vector<ReadCase> readCases() {
  return {
      {"empty file", "", {}},
      {"leading 0x1A hides everything", "\x1A" "A\r\nB\r\n", {}},
      {"CR LF then unterminated last line", "A\r\nB", {"A", "B"}},
      {"CR alone ends a line", "A\rB\r\n", {"A", "B"}},
      {"a file of one CR", "\r", {""}},
      {"CR as the last byte", "A\r", {"A"}},
      {"lone LF is data", "A\nB\r\n", {"A\nB"}},
      {"a file of one LF", "\n", {"\n"}},
      {"CR CR LF gives an empty line", "A\r\r\n", {"A", ""}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"0x1A mid-line", "A\x1A" "B\r\n", {"A"}},
      {"0x1A after a line", "A\r\n\x1A" "B\r\n", {"A"}},
      {"0x1A where the LF was expected", "A\r\x1A\n", {"A"}},
      {"CR at the end of a 7-byte read", "ABCDEF\r\nG", {"ABCDEF", "G"}},
      {"CR as the 128th byte", repeated(127, 'x') + "\r\nB", {repeated(127, 'x'), "B"}},
      {"bytes pass unchanged", std::string("\0\t\x7F\x80\xFF", 5) + "\r\n",
       {std::string("\0\t\x7F\x80\xFF", 5)}},
      {"longest line, CR LF", repeated(kLongest, 'x') + "\r\nB\r\n", {repeated(kLongest, 'x'), "B"}},
      {"longest line, unterminated", repeated(kLongest, 'x'), {repeated(kLongest, 'x')}},
      {"one byte too long, CR LF", repeated(kLongest + 1, 'x') + "\r\n", {}, error::kLineTooLong},
      {"one byte too long, unterminated", "A\r\n" + repeated(kLongest + 1, 'x'), {"A"},
       error::kLineTooLong},
      {"LF-only file within the limit", lineFeedOnly(100), {lineFeedOnly(100)}},
      {"LF-only file past the limit", lineFeedOnly(kLongest), {}, error::kLineTooLong},
      manyLines(),
  };
}

class LineReaderTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  TextFileOptions options() const {
    TextFileOptions chosen;
    if (GetParam() != 0) chosen.readChunk = GetParam();
    return chosen;
  }

  // A fresh file table with `content` open as file 1.
  TextFile& openCase(const std::string& content) {
    std::string path = folder.file("case.log");
    writeFile(path, content);
    table = std::make_unique<FileTable>(os, options());
    return table->open(1, path, OpenMode::Read, kAt);
  }

  TempDir folder;
  PosixOs os;
  std::unique_ptr<FileTable> table;
};

TEST_P(LineReaderTest, ReadsEveryCase) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    TextFile& file = openCase(c.content);

    std::vector<std::string> lines;
    int error = fatalErrorOf([&] {
      while (!file.atEnd(kAt)) lines.emplace_back(file.readLine(kAt));
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(lines, c.lines);
    if (c.error == 0) {
      EXPECT_TRUE(file.atEnd(kAt));  // stays ended, consumes nothing
      EXPECT_EQ(fatalErrorOf([&] { file.readLine(kAt); }), error::kInputPastEnd);
      EXPECT_TRUE(file.atEnd(kAt));
    }
  }
}

// Marks each 'P' as first and each 'S' as second, as a mark policy does.
struct LetterMarks {
  static constexpr bool kMarks = true;
  static BlockMarks inBlock(const char* bytes) {
    BlockMarks marks;
    for (int i = 0; i < 64; ++i) {
      if (bytes[i] == 'P') marks.first |= std::uint64_t{1} << i;
      if (bytes[i] == 'S') marks.second |= std::uint64_t{1} << i;
    }
    return marks;
  }
};

LineMarks lettersOf(std::string_view line) {
  if (line.size() >= 64) return {~std::uint64_t{0}, ~std::uint64_t{0}};
  LineMarks marks;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == 'P') marks.first |= std::uint64_t{1} << i;
    if (line[i] == 'S') marks.second |= std::uint64_t{1} << i;
  }
  return marks;
}

// Lines of 0 to 70 bytes with letters to mark at varied places, so that
// lines and their marks start and end at every offset of a block.
ReadCase markedLines() {
  ReadCase generated{"marked lines of varied lengths", "", {}};
  for (std::size_t length = 0; length <= 70; ++length) {
    std::string line(length, 'x');
    for (std::size_t at = length % 5; at < length; at += 3 + length % 7) line[at] = at % 2 == 0 ? 'P' : 'S';
    generated.content += line + "\r\n";
    generated.lines.push_back(line);
  }
  return generated;
}

// Takes each stretch in `pieces` pieces cut at line ends, each piece's lines
// listed on their own with their marks, as the log pass and the list
// loading do.
class PieceTaker {
 public:
  explicit PieceTaker(std::size_t pieces) : pieces_(pieces) {}
  std::vector<std::string> lines;

  bool start(std::string_view bytes, bool fileEnds) {
    bytes_ = bytes;
    fileEnds_ = fileEnds;
    return true;
  }
  std::size_t finish() {
    cutAtLineEnds(bytes_, pieces_, starts_);
    PieceLines taken;
    for (std::size_t i = 0; i + 1 < starts_.size(); ++i) {
      std::string_view piece = bytes_.substr(starts_[i], starts_[i + 1] - starts_[i]);
      std::vector<BlockMarks> marks(line_stops::marksFor(piece.size()));
      taken = forEachPieceLine<LetterMarks>(piece.data(), piece.size(), fileEnds_ && i + 2 == starts_.size(),
                                            LineReader::kMaxLineLength, stops_, marks.data(),
                                            [&](std::string_view line, LineMarks got) {
                                              LineMarks want = lettersOf(line);
                                              EXPECT_EQ(got.first, want.first) << lines.size();
                                              EXPECT_EQ(got.second, want.second) << lines.size();
                                              lines.emplace_back(line);
                                            });
      if (taken.end == PieceEnd::LineTooLong) fatalError(error::kLineTooLong, kAt);
      if (taken.end == PieceEnd::FileEnded) return LineReader::kFileEnded;
    }
    return starts_[starts_.size() - 2] + taken.taken;
  }

 private:
  std::size_t pieces_;
  std::string_view bytes_;
  bool fileEnds_ = false;
  std::vector<std::size_t> starts_;
  std::uint32_t stops_[line_stops::kBatch + line_stops::kBlock];
};

TEST_P(LineReaderTest, GivesTheSameLinesAStretchAtATimeWithTheirMarks) {
  std::vector<ReadCase> cases = readCases();
  cases.push_back(markedLines());
  for (std::size_t pieces : {1, 3}) {
    for (const ReadCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << pieces << " pieces");
      TextFile& file = openCase(c.content);
      PieceTaker taker(pieces);
      int error = fatalErrorOf([&] { file.forEachSpan(taker, kAt, kAt); });
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(taker.lines, c.lines);
      if (c.error == 0) {
        EXPECT_TRUE(file.atEnd(kAt));
      }
    }
  }
}

TEST_P(LineReaderTest, SkippingCopiesGivesTheSameLines) {
  std::vector<ReadCase> cases = readCases();
  std::string runs;
  std::vector<std::string> runLines;
  for (std::string name : {"AREA", "AREA", "AREA", "AREA.B", "AREA", "", "", "A\nB", "A\nB", "LAST", "LAST"}) {
    runs += name + "\r\n";
    runLines.push_back(name);
  }
  cases.push_back({"runs of equal lines", runs, runLines});
  cases.push_back({"a run cut by 0x1A", "A\r\nA\r\nA\r\n\x1A" "A\r\n", {"A", "A", "A"}});
  cases.push_back({"a run of lines ended by CR alone", "A\rA\rA\r\nA\r\n", {"A", "A", "A", "A"}});
  ReadCase longRun{"a long run, the last line without terminator", "", {}};
  for (int i = 0; i < 2000; ++i) {
    longRun.content += "NAME\r\n";
    longRun.lines.push_back("NAME");
  }
  longRun.content += "NAME";
  longRun.lines.push_back("NAME");
  cases.push_back(longRun);
  for (const ReadCase& c : cases) {
    if (c.error != 0) continue;
    SCOPED_TRACE(c.name);
    TextFile& file = openCase(c.content);
    std::vector<std::string> lines;
    while (!file.atEnd(kAt)) {
      std::string line(file.readLine(kAt));
      lines.insert(lines.end(), 1 + file.skipCopies(line), line);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_P(LineReaderTest, ReadsLinesWithoutAskingForTheEnd) {
  // The sorted files are read for exactly as many lines as were written.
  std::string path = folder.file("list.log");
  writeFile(path, "one\r\ntwo\rthree");
  FileTable files(os, options());
  files.open(1, path, OpenMode::Read, kAt);
  EXPECT_EQ(files.readLine(1, kAt), "one");
  EXPECT_EQ(files.readLine(1, kAt), "two");
  EXPECT_EQ(files.readLine(1, kAt), "three");
  EXPECT_EQ(fatalErrorOf([&] { files.readLine(1, kAt); }), error::kInputPastEnd);
}

std::string chunkName(const ::testing::TestParamInfo<std::size_t>& info) {
  return info.param == 0 ? std::string("DefaultChunk") : "Chunk" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, LineReaderTest, ::testing::Values(1, 2, 7, 128, 0), chunkName);

}  // namespace
}  // namespace qvsum
