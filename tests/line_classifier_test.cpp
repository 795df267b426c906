// What each kind of log line gives the two lists.
#include "logpass/line_classifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/line_rules.h"

namespace qvsum {
namespace {

const std::string kToss = "Processing Message in ";  // the prefix, with its blank
const std::string kScan = "Scanning ";

struct LineCase {
  const char* what;
  std::string line;
  std::optional<std::string> toss;  // nothing when no toss entry
  std::optional<std::string> scan;
};

const LineCase kCases[] = {
    {"prefix then name", kToss + "LOCALCHAT", "LOCALCHAT", std::nullopt},
    {"leading blanks", "   " + kToss + "LOCALCHAT", "LOCALCHAT", std::nullopt},
    {"more leading blanks than a word holds", std::string(19, ' ') + kToss + "LOCALCHAT", "LOCALCHAT", std::nullopt},
    {"blanks then a TAB", std::string(9, ' ') + "\t" + kScan + "X", std::nullopt, "\t" + kScan + "X"},
    {"one more blank after prefix", kToss + " LOCALCHAT", " LOCALCHAT", std::nullopt},
    {"prefix twice", kToss + kToss + "LOCALCHAT", "LOCALCHAT", std::nullopt},
    {"marker alone", "Processing Message in", "Processing Message in", std::nullopt},
    {"prefix alone", kToss, "", std::nullopt},
    {"time before prefix", "21:04:09 " + kToss + "LOCALCHAT", "21:04:09 " + kToss + "LOCALCHAT",
     std::nullopt},
    {"tab before prefix", "\t" + kToss + "LOCALCHAT", "\t" + kToss + "LOCALCHAT", std::nullopt},
    {"marker in lower case", "processing message in LOCALCHAT", std::nullopt, std::nullopt},
    {"scan then name and text", kScan + "LOCALCHAT.MSG (12 msgs)", std::nullopt,
     "LOCALCHAT.MSG (12 msgs)"},
    {"scan marker twice", kScan + kScan + "LOCALCHAT.MSG", std::nullopt, "LOCALCHAT.MSG"},
    {"word before scan marker", "Now " + kScan + "LOCALCHAT.MSG", std::nullopt,
     "Now " + kScan + "LOCALCHAT.MSG"},
    {"message-base marker alone", "Scanning Message Base", std::nullopt, std::nullopt},
    {"message-base marker inside text", "12:00 Scanning Message Base now", std::nullopt,
     std::nullopt},
    {"scan marker alone", kScan, std::nullopt, ""},
    {"scan word without blank at end", "Now Scanning", std::nullopt, std::nullopt},
    {"prefix then scan marker", kToss + kScan + "NETMAIL.MSG", kScan + "NETMAIL.MSG", "NETMAIL.MSG"},
    {"prefix then message-base marker", kToss + "Scanning Message Base", "Scanning Message Base",
     std::nullopt},
    {"empty line", "", std::nullopt, std::nullopt},
    {"blanks only", "     ", std::nullopt, std::nullopt},
    // Beyond the table: only the blank counts as a blank, and bytes pass unchanged.
    {"tab then blanks then prefix", "\t  " + kToss + "X", "\t  " + kToss + "X", std::nullopt},
    {"high bytes and lone LF kept", kToss + "A\x8E\n\xFF", "A\x8E\n\xFF", std::nullopt},
    {"blanks before scan marker", "  " + kScan + "ECHO.MSG", std::nullopt, "ECHO.MSG"},
    {"scan line holding the toss marker", kScan + "X Processing Message in Y",
     kScan + "X Processing Message in Y", "X Processing Message in Y"},
    {"prefix cut short is a marker only", "Processing Message inX", "Processing Message inX",
     std::nullopt},
    // Lines the shortcut decides from the words at their start, and their
    // near misses.
    {"scan line with the message-base marker later", kScan + "A.MSG Scanning Message Base", std::nullopt,
     std::nullopt},
    {"scan line with the scan marker later", kScan + "A.MSG Scanning B", std::nullopt,
     "A.MSG Scanning B"},
    {"toss line with a toss marker later", kToss + "A Processing Message in", "A Processing Message in",
     std::nullopt},
    {"eight blanks before prefix", "        " + kToss + "X", "X", std::nullopt},
    {"seven blanks before scan marker", "       " + kScan + "X.MSG", std::nullopt, "X.MSG"},
    {"toss line of 64 bytes", kToss + std::string(42, 'N'), std::string(42, 'N'), std::nullopt},
    {"scan line of 63 bytes", kScan + std::string(54, 'N'), std::nullopt, std::string(54, 'N')},
    {"scan marker split by the line's end", "Processing Message in XScan", "XScan", std::nullopt},
};

void expectEntries(const LineCase& example, const LineEntries& entries) {
  ASSERT_EQ(entries.hasToss, example.toss.has_value());
  if (example.toss) {
    EXPECT_EQ(entries.tossEntry, *example.toss);
  }
  ASSERT_EQ(entries.hasScan, example.scan.has_value());
  if (example.scan) {
    EXPECT_EQ(entries.scanEntry, *example.scan);
  }
}

TEST(LineClassifierTest, EachLineGivesItsEntries) {
  for (const LineCase& example : kCases) {
    SCOPED_TRACE(example.what);
    expectEntries(example, classifyLine(withoutLeadingBlanks(example.line)));
  }
}

// The markers are looked for in windows of the line: each must be found
// wherever it starts, among near misses, whatever the line's length.
TEST(LineClassifierTest, FindsTheMarkersAtEveryPositionOfLongAndShortLines) {
  const std::string misses = "Pr Sc Processing Message i Scanning";  // no whole marker
  for (std::size_t before = 0; before < 70; ++before) {
    std::string filler = std::string(before, 'x');
    for (std::size_t i = 0; i < before && i < misses.size(); ++i) filler[i] = misses[i];
    SCOPED_TRACE(before);
    LineEntries toss = classifyLine(filler + "Processing Message in" + std::string(before % 5, 'y'));
    EXPECT_TRUE(toss.hasToss);
    EXPECT_FALSE(toss.hasScan);
    LineEntries scan = classifyLine(filler + kScan + "AREA");
    EXPECT_FALSE(scan.hasToss);
    EXPECT_TRUE(scan.hasScan);
    LineEntries base = classifyLine(filler + kScan + "AREA " + std::string(before % 7, 'z') + "Scanning Message Base");
    EXPECT_FALSE(base.hasScan);
    EXPECT_FALSE(classifyLine(filler).hasToss);
    EXPECT_FALSE(classifyLine(filler).hasScan);
  }
}

// Each marker cut short at every byte, at the start and further in, with
// what may follow it (the line's end, a zero byte, a blank, another
// marker), at every length around the limits of the shortcut. Each line
// lies in a buffer of its own size, so that a read past it is caught by the
// address checks.
template <typename Check>
void forMarkersCutShort(Check check) {
  const std::string texts[] = {kToss, kScan, "Scanning Message Base", kToss + kScan, kScan + "Scanning Message Base"};
  for (const std::string& text : texts) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      for (char fill : {'N', '\0', ' ', 'S'}) {
        for (std::size_t before : {0, 3, 17, 29, 33, 40}) {
          for (std::size_t after = 0; after < 56; ++after) {
            std::string made = std::string(before, 'x') + text.substr(0, cut) + std::string(after, fill);
            if (after > 0 && fill == 'S') made += "canning ";
            std::vector<char> bytes(made.begin(), made.end());
            SCOPED_TRACE(testing::PrintToString(made));
            check(std::string_view(bytes.data(), bytes.size()));
            if (testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

void expectSameEntries(const LineEntries& found, const LineEntries& expected) {
  ASSERT_EQ(found.hasToss, expected.hasToss);
  ASSERT_EQ(found.hasScan, expected.hasScan);
  if (expected.hasToss) {
    ASSERT_EQ(found.tossEntry, expected.tossEntry);
  }
  if (expected.hasScan) {
    ASSERT_EQ(found.scanEntry, expected.scanEntry);
  }
}

// Usual lines are told apart from the words at their start and from where
// the first two bytes of a marker start: near them, what the pass is given
// and the plain tests alone both give what the rules give.
TEST(LineClassifierTest, MarkersCutShortAgreeWithThePlainRulesAtEveryLength) {
  forMarkersCutShort([](std::string_view line) {
    LineEntries expected = fuzz::expectedEntries(line);
    expectSameEntries(classifyLine(withoutLeadingBlanks(line)), expected);
    expectSameEntries(tossAndScanTests(withoutLeadingBlanks(line)), expected);
  });
}

// Every line the shortcut decides, the plain tests decide the same, on the
// lines near its limits and on the examples.
TEST(LineClassifierTest, TheShortcutAgreesWithThePlainTestsOnEveryLineItDecides) {
  std::size_t decided = 0;
  std::size_t notDecided = 0;
  auto agree = [&](std::string_view line) {
    line = withoutLeadingBlanks(line);
    if (!shortcutApplies(line)) {
      ++notDecided;
      return;
    }
    ++decided;
    expectSameEntries(shortcutEntries(line), tossAndScanTests(line));
  };
  forMarkersCutShort(agree);
  for (const LineCase& example : kCases) {
    SCOPED_TRACE(example.what);
    agree(example.line);
  }
  // Both sides of the shortcut's limits were met.
  EXPECT_GT(decided, 1000u);
  EXPECT_GT(notDecided, 1000u);
}

}  // namespace
}  // namespace qvsum
