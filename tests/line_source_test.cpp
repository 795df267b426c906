// Reading lines out of files on disk, line by line and a batch at a time,
// every case under several read sizes so that each boundary (a CR at the
// end of one read and its LF at the start of the next, a 0x1A at the start
// of a read, a long line spanning many reads) is met.
#include "textio/line_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/native_os.h"
#include "support/fatal_capture.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"
#include "textio/file_table.h"

namespace qvsum {
namespace {

using testing::fatalErrorOf;
using testing::TempDir;
using testing::writeFile;

constexpr Location kAt = Location::LogReadLine;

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

std::string lineFeedsWithin(std::size_t atLeast) {
  std::string text = "first\r\n";  // a CR first: LF is data from here on
  while (text.size() <= atLeast) text += "short line\n";
  return text;
}

// Files whose first line end is a CR: read alike with either line-end rule.
std::vector<ReadCase> carriageReturnCases() {
  return {
      {"empty file", "", {}},
      {"leading 0x1A hides everything", "\x1A" "A\r\nB\r\n", {}},
      {"CR LF then unterminated last line", "A\r\nB", {"A", "B"}},
      {"CR alone ends a line", "A\rB\r\n", {"A", "B"}},
      {"a file of one CR", "\r", {""}},
      {"CR as the last byte", "A\r", {"A"}},
      {"lone LF is data", "A\r\nA\nB\r\n", {"A", "A\nB"}},
      {"CR CR LF gives an empty line", "A\r\r\n", {"A", ""}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"0x1A mid-line", "A\x1A" "B\r\n", {"A"}},
      {"0x1A after a line", "A\r\n\x1A" "B\r\n", {"A"}},
      {"0x1A where the LF was expected", "A\r\x1A\n", {"A"}},
      {"CR at the end of a 7-byte read", "ABCDEF\r\nG", {"ABCDEF", "G"}},
      {"CR as the 128th byte", repeated(127, 'x') + "\r\nB", {repeated(127, 'x'), "B"}},
      {"bytes pass unchanged", std::string("\0\t\x7F\x80\xFF", 5) + "\r\n",
       {std::string("\0\t\x7F\x80\xFF", 5)}},
      {"longest line, CR LF", repeated(kMaxLineLength, 'x') + "\r\nB\r\n", {repeated(kMaxLineLength, 'x'), "B"}},
      {"longest line, CR alone", repeated(kMaxLineLength, 'x') + "\rB", {repeated(kMaxLineLength, 'x'), "B"}},
      {"longest line, unterminated", repeated(kMaxLineLength, 'x'), {repeated(kMaxLineLength, 'x')}},
      {"one byte too long, CR LF", "A\r\n" + repeated(kMaxLineLength + 1, 'x') + "\r\nB\r\n", {"A"},
       error::kLineTooLong},
      {"one byte too long, unterminated", "A\r\n" + repeated(kMaxLineLength + 1, 'x'), {"A"}, error::kLineTooLong},
      {"far too long, lines after it", "A\r" + repeated(3 * kMaxLineLength, 'x') + "\r\nB\r\n", {"A"},
       error::kLineTooLong},
      {"LF data within the limit", lineFeedsWithin(100), {"first", lineFeedsWithin(100).substr(7)}},
      {"LF data past the limit", lineFeedsWithin(kMaxLineLength + 8), {"first"}, error::kLineTooLong},
      manyLines(),
  };
}

// The log's rule: a lone LF first makes LF end lines too.
std::vector<ReadCase> lineFeedCases() {
  return {
      {"LF lines", "A\nB\n", {"A", "B"}},
      {"LF lines, unterminated last", "A\nB", {"A", "B"}},
      {"CR LF and CR still end lines", "A\nB\r\nC\rD\n", {"A", "B", "C", "D"}},
      {"CR LF split across reads", "ABCDEF\nGHIJK\r\nL\n", {"ABCDEF", "GHIJK", "L"}},
      {"empty LF lines", "\n\n\nA\n", {"", "", "", "A"}},
      {"0x1A still ends the file", "A\nB\x1A" "C\n", {"A", "B"}},
      {"longest LF line", repeated(kMaxLineLength, 'y') + "\nB\n", {repeated(kMaxLineLength, 'y'), "B"}},
      {"LF line too long", "A\n" + repeated(kMaxLineLength + 1, 'y') + "\nB\n", {"A"}, error::kLineTooLong},
  };
}

// The lines and the error of reading `content` one way or another.
struct ReadResult {
  std::vector<std::string> lines;
  int error = 0;
};

void expectRead(const ReadCase& expected, const ReadResult& read) {
  EXPECT_EQ(read.lines, expected.lines);
  EXPECT_EQ(read.error, expected.error);
}

class LineSourceTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  TextFile& openCase(const std::string& content, LineEnds ends) {
    std::string path = folder.file("case.log");
    writeFile(path, content);
    TextFileOptions options;
    options.readSize = GetParam();
    table = std::make_unique<FileTable>(os, options);
    return table->open(1, path, OpenMode::Read, kAt, ends);
  }

  ReadResult lineByLine(const std::string& content, LineEnds ends) {
    ReadResult result;
    result.error = fatalErrorOf([&] {
      TextFile& file = openCase(content, ends);
      while (!file.atEnd(kAt)) result.lines.emplace_back(file.readLine(kAt));
      EXPECT_TRUE(file.atEnd(kAt));  // it stays at the end
      EXPECT_EQ(fatalErrorOf([&] { file.readLine(kAt); }), error::kInputPastEnd);
    });
    return result;
  }

  // In batches; `skippingCopies`: each line's equal followers skipped and
  // counted instead of read, which must give the same lines.
  ReadResult inBatches(const std::string& content, LineEnds ends, bool skippingCopies = false) {
    ReadResult result;
    result.error = fatalErrorOf([&] {
      LineSource& source = openCase(content, ends).lines(kAt);
      LineBatch batch(GetParam());
      bool longLine = false;
      while (!longLine && source.fill(batch, kAt, kAt)) {
        LineCursor lines(batch);
        std::string_view line;
        while (lines.next(line)) {
          std::uint64_t copies = skippingCopies ? lines.skipCopiesOf(line) : 0;
          result.lines.insert(result.lines.end(), 1 + copies, std::string(line));
        }
        longLine = lines.stoppedAtLongLine();
      }
      if (longLine) fatalError(error::kLineTooLong, kAt);  // as a reader of batches does
    });
    return result;
  }
  ReadResult skippingCopies(const std::string& content, LineEnds ends) { return inBatches(content, ends, true); }

  // As threads read a file: three batches claimed ahead, read last first,
  // their lines taken and finished in the order claimed.
  ReadResult inClaimedBatches(const std::string& content, LineEnds ends) {
    ReadResult result;
    result.error = fatalErrorOf([&] {
      LineSource& source = openCase(content, ends).lines(kAt);
      std::vector<LineBatch> batches;
      for (int i = 0; i < 3; ++i) batches.emplace_back(GetParam());
      for (bool more = true; more;) {
        std::size_t claimed = 0;
        while (claimed < batches.size() && source.claim(batches[claimed], kAt, kAt)) ++claimed;
        for (std::size_t i = claimed; i-- > 0;) source.read(batches[i]);
        more = claimed == batches.size();
        for (std::size_t i = 0; i < claimed; ++i) {
          LineCursor lines(batches[i]);
          for (std::string_view line : lines) result.lines.emplace_back(line);
          if (lines.stoppedAtLongLine()) fatalError(error::kLineTooLong, kAt);
          if (!source.finishBatch(batches[i], kAt, kAt)) {
            more = false;
            break;
          }
        }
      }
    });
    return result;
  }

  TempDir folder;
  testing::NativeOs os;
  std::unique_ptr<FileTable> table;
};

TEST_P(LineSourceTest, ReadsEveryCaseLineByLineAndInBatches) {
  for (const ReadCase& c : carriageReturnCases()) {
    SCOPED_TRACE(c.name);
    for (LineEnds ends : {LineEnds::CarriageReturn, LineEnds::AsFirstLineEnd}) {
      expectRead(c, lineByLine(c.content, ends));
      expectRead(c, inBatches(c.content, ends));
      expectRead(c, skippingCopies(c.content, ends));
      expectRead(c, inClaimedBatches(c.content, ends));
    }
  }
}

// Runs of equal lines, as a sorted file holds them, and the line ends and
// near-copies that must stop a run.
TEST_P(LineSourceTest, SkippingCopiesGivesTheLinesReadOneByOne) {
  auto times = [](std::size_t count, const std::string& text) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) all += text;
    return all;
  };
  std::string longest(kMaxLineLength, 'L');
  const std::string cases[] = {
      times(5000, "GENERAL\r\n") + times(3, "SYSOP\r\n") + times(2000, "TECHTALK\r\n"),
      times(300, "\r\n") + "A\r\n",                       // empty names
      times(100, "A\r\n") + "A",                            // the last line has no end
      times(100, "A\r\n") + "A\r" + "\nA\r\n" + "A\r\n",  // a LF after a lone CR belongs to it
      times(50, "A\r") + times(50, "A\r\n"),                 // runs of lone CRs are read line by line
      times(99, "AB\r\n") + "AC\r\n" + times(99, "AB\r\n"),  // one byte differs
      times(99, "AB\r\n") + "AB\n\r\n" + "AB\r\n",          // a LF inside the next line
      times(99, "AB\r\n") + "\x1A" "AB\r\n",                // the file ends inside a run
      times(3, longest + "\r\n") + longest + "X\r\n",         // then a line too long
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content.substr(0, 40));
    ReadResult plain = lineByLine(content, LineEnds::CarriageReturn);
    ReadResult skipping = skippingCopies(content, LineEnds::CarriageReturn);
    EXPECT_EQ(skipping.lines, plain.lines);
    EXPECT_EQ(skipping.error, plain.error);
  }
  ReadResult unix = skippingCopies(times(100, "A\n") + "A\r\nA\r\n", LineEnds::AsFirstLineEnd);
  EXPECT_EQ(unix.lines, std::vector<std::string>(102, "A"));
}

TEST_P(LineSourceTest, ReadsUnixLineEndsWhereTheFirstLineEndIsALoneLineFeed) {
  for (const ReadCase& c : lineFeedCases()) {
    SCOPED_TRACE(c.name);
    expectRead(c, lineByLine(c.content, LineEnds::AsFirstLineEnd));
    expectRead(c, inBatches(c.content, LineEnds::AsFirstLineEnd));
    expectRead(c, inClaimedBatches(c.content, LineEnds::AsFirstLineEnd));
  }
  // The program's own files keep the lone LF as data.
  ReadResult own = lineByLine("A\nB\r\n", LineEnds::CarriageReturn);
  EXPECT_EQ(own.lines, std::vector<std::string>{"A\nB"});
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, LineSourceTest, ::testing::Values(1, 2, 7, 128, 128 * 1024),
                         [](const auto& info) { return "Read" + std::to_string(info.param); });

}  // namespace
}  // namespace qvsum
