// The report blocks, byte for byte, from sorted files.
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "support/native_os.h"
#include "support/fake_platform.h"
#include "support/faulty_os.h"
#include "support/temp_dir.h"
#include "base/error_numbers.h"
#include "textio/fatal_error.h"

namespace qvsum {
namespace {

using testing::FakeClock;
using testing::FaultyOs;
using testing::OsCall;
using testing::WorkingFolder;
using testing::fileExists;
using testing::readFile;
using testing::writeFile;

// Holds the date and time a FakeClock gives until a test changes them, so a block written after
// such a change needs a header line of its own.
const std::string kHeader = " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n\r\n";
const std::string kTossTitle = "         Message Areas Tossed\r\n\r\n";
const std::string kScanTitle = "         Message Areas Scanned\r\n\r\n";
// The indent of 9 and the name's 35 positions make 44, which puts the dashes under a four-position
// count.
const std::string kUnderline = std::string(44, ' ') + "----\r\n";
const std::string kNameIndent(9, ' ');

// A name of up to 35 characters and its count field on one line.
std::string areaLine(const std::string& name, const std::string& field) {
  // The name must not exceed 35 characters: the subtraction is unsigned and would wrap to an
  // enormous length.
  return kNameIndent + name + std::string(35 - name.size(), ' ') + field + "\r\n";
}

// File names here are relative, so folder is declared first, ahead of everything that opens files,
// and os comes before files, which is built on it.
class ReportWriterTest : public ::testing::Test {
 protected:
  // Lays down the kind's list and sorted files and appends its block.
  void writeBlockFrom(ListKind kind, const std::vector<std::string>& sortedLines) {
    // Nothing here sorts the lines: callers pass them in sorted order, with equal names side by
    // side.
    std::string sorted;
    for (const std::string& line : sortedLines) sorted += line + "\r\n";
    // This text is no area name of any test, so a block taken from the list instead of the sorted
    // file would fail the comparison.
    writeFile(std::string(detailsOf(kind).listFile), "the list file\r\n");
    writeFile(std::string(detailsOf(kind).sortedFile), sorted);
    // Each block gets a new writer, so earlier blocks survive only through the report file itself.
    ReportWriter(files, clock).writeBlock(kind);
    EXPECT_EQ(files.openCount(), 0u);
    EXPECT_FALSE(fileExists(std::string(detailsOf(kind).listFile)));
    EXPECT_FALSE(fileExists(std::string(detailsOf(kind).sortedFile)));
  }
  std::string report() const { return readFile("qvsum.rpt"); }

  WorkingFolder folder;
  testing::NativeOs os;
  FileTable files{os};
  FakeClock clock;
};

TEST_F(ReportWriterTest, TossBlockOfTheWorkedExample) {
  writeBlockFrom(ListKind::Toss, {"GENERAL", "GENERAL", "GENERAL", "SYSOP", "TECHTALK", "TECHTALK"});
  std::string expected =
      " ----- QVSUM v1.0 report for 03-07-1995 at 21:04:09\r\n"
      "\r\n"
      "         Message Areas Tossed\r\n"
      "\r\n"
      "         GENERAL                               3\r\n"
      "         SYSOP                                 1\r\n"
      "         TECHTALK                              2\r\n"
      "                                            ----\r\n"
      "         Total Messages Tossed:                6\r\n"
      "\r\n";
  // Checks the typed text before it is used: 55 bytes of header, 33 of title, five lines of 50 and
  // a last line end of 2 make 340.
  EXPECT_EQ(expected.size(), 340u);
  EXPECT_EQ(report(), expected);
}

TEST_F(ReportWriterTest, ScanBlockCountsOneLessPerArea) {
  // Each area shows its lines less one, so six lines in three areas total 6 - 3 = 3, and an area
  // with a single line is still listed, with 0.
  writeBlockFrom(ListKind::Scan, {"ECHO1", "ECHO1", "ECHO1", "ECHO2", "LOCAL", "LOCAL"});
  EXPECT_EQ(report(), kHeader +
                          "         Message Areas Scanned\r\n"
                          "\r\n"
                          "         ECHO1                                 2\r\n"
                          "         ECHO2                                 0\r\n"
                          "         LOCAL                                 1\r\n" +
                          kUnderline +
                          "         Total Messages Scanned:               3\r\n"
                          "\r\n");
}

TEST_F(ReportWriterTest, LongNamesPushTheCountToTheNextLine) {
  // After the indent, 35 characters end at position 44, just before the count. A 36th would take
  // the count's first position, so that count moves to the same position on the next line.
  std::string name35(35, 'a');
  std::string name36(36, 'b');
  writeBlockFrom(ListKind::Toss, {name35, name36});
  EXPECT_EQ(report(), kHeader + kTossTitle +
                          kNameIndent + name35 + "   1\r\n" +
                          kNameIndent + name36 + "\r\n" + std::string(44, ' ') + "   1\r\n" +
                          kUnderline +
                          "         Total Messages Tossed:                2\r\n\r\n");
}

TEST_F(ReportWriterTest, FortyCharacterNameCountedTwelveAndTwelveThousandTimes) {
  std::string name40 = "FORTY_CHARACTERS_OF_AREA_NAME_0123456789";
  ASSERT_EQ(name40.size(), 40u);
  writeBlockFrom(ListKind::Toss, std::vector<std::string>(12, name40));
  // 12 fills two of the field's four positions, hence 46 blanks: 44 up to the field and two inside
  // it.
  std::string twelve = kNameIndent + name40 + "\r\n" + std::string(46, ' ') + "12\r\n";
  EXPECT_EQ(twelve.size(), 49u + 2 + 48 + 2);
  EXPECT_EQ(report(), kHeader + kTossTitle + twelve + kUnderline +
                          "         Total Messages Tossed:               12\r\n\r\n");

  std::string before = report();
  // 12,345 has five digits and the field four positions, so a percent sign and the whole number
  // are printed, and the line grows to the right.
  writeBlockFrom(ListKind::Toss, std::vector<std::string>(12'345, name40));
  EXPECT_EQ(report(), before + kHeader + kTossTitle +
                          kNameIndent + name40 + "\r\n" + std::string(44, ' ') + "%12345\r\n" +
                          kUnderline +
                          "         Total Messages Tossed:" + std::string(13, ' ') + "%12345\r\n\r\n");
}

TEST_F(ReportWriterTest, EmptyNamesAndNamesThatDifferOnlyInCaseOrTrailingBlanks) {
  // The three empty names are an area of their own with count 2, not the end of the file. Names
  // are compared byte for byte, so the other four lines make three areas, and the total is 7 - 4 =
  // 3.
  writeBlockFrom(ListKind::Scan, {"", "", "", "ECHO", "ECHO ", "ECHO ", "Echo"});
  EXPECT_EQ(report(), kHeader + kScanTitle +
                          std::string(44, ' ') + "   2\r\n" +
                          areaLine("ECHO", "   0") +
                          areaLine("ECHO ", "   1") +
                          areaLine("Echo", "   0") + kUnderline +
                          "         Total Messages Scanned:               3\r\n\r\n");
}

TEST_F(ReportWriterTest, OneLineGivesOneAndZero) {
  writeBlockFrom(ListKind::Toss, {"ONLY"});
  writeBlockFrom(ListKind::Scan, {"ONLY"});
  EXPECT_EQ(report(), kHeader + kTossTitle + areaLine("ONLY", "   1") +
                          kUnderline + "         Total Messages Tossed:                1\r\n\r\n" +
                          kHeader + kScanTitle + areaLine("ONLY", "   0") + kUnderline +
                          "         Total Messages Scanned:               0\r\n\r\n");
}

TEST_F(ReportWriterTest, LaterBlocksGoAfterEarlierOnesWithTheirOwnTime) {
  writeFile("qvsum.rpt", "an earlier run's block\r\n");
  writeBlockFrom(ListKind::Toss, {"GENERAL"});
  std::string first = report();
  clock.local = {1995, 3, 8, 6, 30, 0, 60};  // the hundredths round the second up
  writeBlockFrom(ListKind::Toss, {"SYSOP"});
  std::string second = report();
  // Has to hold before going on, because substr below throws if the second report is shorter than
  // the first.
  ASSERT_EQ(second.substr(0, first.size()), first);
  EXPECT_EQ(first.substr(0, 24), "an earlier run's block\r\n");
  EXPECT_EQ(second.substr(first.size()),
            " ----- QVSUM v1.0 report for 03-08-1995 at 06:30:01\r\n\r\n" + kTossTitle +
                areaLine("SYSOP", "   1") + kUnderline +
                "         Total Messages Tossed:                1\r\n\r\n");
}

TEST_F(ReportWriterTest, MissingSortedFileLeavesTheReportUntouched) {
  writeFile("qv.log", "GENERAL\r\n");
  try {
    // Called directly, since writeBlockFrom would create the sorted file. The checks below need
    // the sorted file to be opened before the report is created or the list deleted.
    ReportWriter(files, clock).writeBlock(ListKind::Toss);
    FAIL() << "a block without its sorted file";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.errorNumber, error::kFileNotFound);
    EXPECT_EQ(failure.location, Location::PrimingOpen);
  }
  EXPECT_FALSE(fileExists("qvsum.rpt"));
  EXPECT_TRUE(fileExists("qv.log"));
}

// A failed read tells where it stood: at a line's start (the test for the
// file's end) or inside a line. Four-byte reads of one longer line fail,
// in turn, in each place the reading of the block can.
TEST_F(ReportWriterTest, FailedReadOfTheSortedFileTellsWhetherItCameInsideALine) {
  std::vector<std::uint32_t> met;  // each location once, in the order first met
  for (std::uint64_t n = 1; n < 100; ++n) {
    writeFile("qv.log", "GENERAL\r\n");
    // The line and its end take 19 bytes, five reads of four bytes, so a read can fail at its
    // start as well as inside it.
    writeFile("qv.tmp", "A-NAME-OF-SIXTEEN\r\n");
    FaultyOs faulty(os);
    faulty.failCallOf(OsCall::Read, n, EIO);
    FileTable fourByteReads(faulty, TextFileOptions{4, 64, 4});
    try {
      ReportWriter(fourByteReads, clock).writeBlock(ListKind::Toss);
      break;  // no read was left to fail
    } catch (const FatalError& failure) {
      // What the code injected means on this system: the location is the point.
      EXPECT_EQ(failure.errorNumber, errorNumberForFailure(-static_cast<std::int64_t>(EIO)));
      auto location = static_cast<std::uint32_t>(failure.location);
      // Only neighbours are merged: a location that came back after another one would be listed
      // twice and fail the comparison below.
      if (met.empty() || met.back() != location) met.push_back(location);
    }
    // A failed block can leave files open; they are closed while faulty, which the table works
    // through, still exists.
    fourByteReads.closeAllQuietly();
  }
  std::vector<std::uint32_t> expected;
  // The order matters: the first read of all must be blamed on the priming open, and the counting
  // locations come only after the priming ones.
  for (Location at : {Location::PrimingOpen, Location::PrimingReadLine, Location::CountingOpen,
                      Location::CountingReadLine, Location::CountingAtEnd}) {
    expected.push_back(static_cast<std::uint32_t>(at));
  }
  EXPECT_EQ(met, expected);
}

}  // namespace
}  // namespace qvsum
