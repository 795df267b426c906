// The terminal shows the screen model: every byte as its code page 437 glyph,
// painted lazily, in light grey on black, with the cursor hidden.
#include "textio/terminal_mirror.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/fake_platform.h"
#include "support/terminal_screen.h"
#include "textio/console.h"
#include "base/cp437.h"
#include "textio/pause.h"

namespace qvsum {
namespace {

using testing::FakeClock;
using testing::FakeTerminal;
using testing::TerminalScreen;

// The code point of a UTF-8 text holding one character, or -1.
long codePoint(std::string_view text) {
  if (text.empty()) return -1;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || text.size() != length) return -1;
  long value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return -1;
    value = (value << 6) | (next & 0x3F);
  }
  return value;
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    long codePoint;
  };
  for (Case c : {Case{0x0A, 0x25D9}, Case{0x0D, 0x266A}, Case{0x1B, 0x2190}, Case{0x07, 0x2022},
                 Case{0x09, 0x25CB}, Case{0x41, 0x41}, Case{0x7F, 0x2302}, Case{0x84, 0xE4},
                 Case{0x8E, 0xC4}, Case{0x85, 0xE0}, Case{0x9A, 0xDC}, Case{0xB3, 0x2502},
                 Case{0xDB, 0x2588}, Case{0xE1, 0xDF}, Case{0xFF, 0xA0}}) {
    EXPECT_EQ(codePoint(cp437Glyph(c.byte)), c.codePoint) << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, EveryByteIsOnePrintableCharacterAndTheyDiffer) {
  std::set<long> seen;
  for (int byte = 1; byte < 256; ++byte) {
    long value = codePoint(cp437Glyph(static_cast<unsigned char>(byte)));
    ASSERT_GE(value, 0x20) << "byte " << byte;
    EXPECT_FALSE(value == 0x7F || (value >= 0x80 && value <= 0x9F)) << "byte " << byte;
    EXPECT_TRUE(seen.insert(value).second || byte == 0x20) << "byte " << byte;
  }
  EXPECT_EQ(cp437Glyph(0), " ");
}

class MirrorTest : public ::testing::Test {
 protected:
  explicit MirrorTest(ScreenSize size = {25, 80})
      : console(size, endRequests, clock, terminal), shown(console.rows(), console.columns()) {}

  // Replays what the terminal got since the last call.
  void replay() {
    ASSERT_TRUE(shown.replay(std::string_view(terminal.output).substr(replayed)))
        << shown.error();
    replayed = terminal.output.size();
  }
  std::string glyphs(int row) const {
    std::string text;
    for (char cell : console.rowText(row)) text += cp437Glyph(static_cast<unsigned char>(cell));
    return text;
  }
  void expectTerminalShowsTheModel() {
    replay();
    for (int row = 1; row <= console.rows(); ++row) EXPECT_EQ(shown.row(row), glyphs(row)) << "row " << row;
  }
  std::string since(std::size_t offset) const { return terminal.output.substr(offset); }

  EndRequests endRequests;
  FakeClock clock;
  FakeTerminal terminal;
  Console console;
  TerminalScreen shown;
  std::size_t replayed = 0;
};

TEST_F(MirrorTest, EveryByteReachesTheTerminalAsItsGlyphAndNoneActsOnIt) {
  console.clear();
  for (int row = 1; row <= 4; ++row) {
    std::string bytes;
    for (int i = 0; i < 64; ++i) bytes += static_cast<char>((row - 1) * 64 + i);
    console.moveTo(row, 1, Location::BannerHome);
    console.print(bytes);
  }
  console.moveTo(6, 1, Location::BannerHome);
  std::string_view controls = "\x1b[2J\x1b[1;1H\x1b]0;title\x07\r\n";  // would clear, move, retitle
  console.print(controls);
  console.refresh();
  expectTerminalShowsTheModel();
  EXPECT_EQ(shown.cursorRow(), 6);
  EXPECT_EQ(shown.cursorColumn(), static_cast<int>(controls.size()) + 1);
  EXPECT_NE(shown.row(1).find("\xe2\x97\x99"), std::string::npos);  // 0x0A as U+25D9
  EXPECT_NE(shown.row(3).find("\xc3\xa4"), std::string::npos);      // 0x84 as U+00E4
  EXPECT_TRUE(shown.allNormalColours());
}

TEST_F(MirrorTest, PaintsOnlyTheRowsThatChanged) {
  console.clear();
  console.moveTo(3, 1, Location::BannerHome);
  console.print("first");
  console.refresh();
  replay();
  std::size_t before = terminal.output.size();
  console.moveTo(7, 5, Location::BannerHome);
  console.print("second");
  console.refresh();
  std::string frame = since(before);
  EXPECT_NE(frame.find("\x1b[7;1H"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[3;1H"), std::string::npos);
  EXPECT_LT(frame.size(), 200u);  // one row, not the screen
  expectTerminalShowsTheModel();

  before = terminal.output.size();
  console.refresh();  // nothing changed: nothing to send
  EXPECT_EQ(since(before), "");
}

TEST_F(MirrorTest, AScrollRepaintsEveryRow) {
  console.clear();
  console.moveTo(25, 1, Location::BannerHome);
  console.print("bottom");
  console.refresh();
  replay();
  console.newLine();
  console.refresh();
  expectTerminalShowsTheModel();
  EXPECT_EQ(shown.row(24).substr(0, 6), "bottom");
}

TEST_F(MirrorTest, PaintsAboutThirtyTimesASecondAtMostWhileTheClockRuns) {
  console.clear();
  std::size_t before = terminal.output.size();
  std::int64_t start = clock.now;
  for (int i = 0; i < 20'000; ++i) {
    clock.now += 100'000;  // 0.1 ms between two texts: 2 s in all
    console.moveTo(5, 1, Location::BannerHome);
    console.print(std::to_string(i));
  }
  std::string painted = since(before);
  std::size_t paints = 0;
  for (std::size_t at = painted.find("\x1b[?25"); at != std::string::npos;
       at = painted.find("\x1b[?25", at + 1)) {
    ++paints;
  }
  double seconds = static_cast<double>(clock.now - start) / 1e9;
  EXPECT_GE(paints, 20u);  // it does paint on the way
  EXPECT_LE(static_cast<double>(paints), 31 * seconds + 1);
}

TEST_F(MirrorTest, PaintsEverythingBeforeAPause) {
  console.clear();
  console.refresh();
  replay();
  console.moveTo(2, 1, Location::BannerHome);
  console.print("before the pause");  // too soon after the last paint to be shown
  EXPECT_EQ(since(replayed), "");
  pause(1, clock, console, Location::ClosingFirstPause);
  expectTerminalShowsTheModel();
  EXPECT_EQ(shown.row(2).substr(0, 16), "before the pause");
}

TEST_F(MirrorTest, KeepsTheCursorHiddenUntilTheEndShowsIt) {
  console.clear();
  console.moveTo(3, 4, Location::BannerHome);
  console.refresh();
  replay();
  EXPECT_FALSE(shown.cursorVisible());
  EXPECT_EQ(shown.cursorRow(), 3);
  EXPECT_EQ(shown.cursorColumn(), 4);
  console.showCursor();
  console.refresh();
  replay();
  EXPECT_TRUE(shown.cursorVisible());
}

TEST_F(MirrorTest, ShowsAHeldBackScrollsCursorInTheLastCell) {
  console.clear();
  console.moveTo(25, 71, Location::BannerHome);
  console.print("0123456789");
  console.refresh();
  replay();
  EXPECT_EQ(shown.cursorRow(), 25);
  EXPECT_EQ(shown.cursorColumn(), 80);
}

TEST_F(MirrorTest, RepaintsInFullAfterTheProcessWasContinued) {
  console.clear();
  console.moveTo(9, 1, Location::BannerHome);
  console.print("kept");
  console.refresh();
  replay();
  TerminalScreen blank(25, 80);  // what the shell left on the terminal
  shown = blank;
  terminal.repaintRequest = true;
  console.refreshIfDue();  // due at once, however recent the last paint
  expectTerminalShowsTheModel();
  EXPECT_EQ(shown.row(9).substr(0, 4), "kept");
}

// Where the run leaves the terminal's cursor for the shell: what the shell
// writes there must not overwrite anything the run showed.
class HandOverTest : public MirrorTest {
 protected:
  HandOverTest() : MirrorTest({6, 24}) {}
};

TEST_F(HandOverTest, TheShellStartsWhereItOverwritesNothing) {
  struct Case {
    const char* name;
    int row;
    int column;
    std::string_view text;
    int moveToColumn;  // then the cursor is put back over the text; 0: not
    int shellRow;
    int shellColumn;
  };
  for (Case c : {
           // Right after the last glyph, nothing beyond: the shell follows it.
           Case{"after the text", 4, 1, "Error 53 at pgm-ctr: 20", 0, 4, 24},
           // The text ends in the very last cell (the scroll is held back):
           // the terminal scrolls so that the text stays whole above.
           Case{"in the last cell", 6, 1, "Error 53 at pgm-ctr: 201", 0, 6, 1},
           // The cursor stands on shown text: the shell starts below it.
           Case{"on shown text", 3, 1, "Reading Quorvex Log:", 15, 4, 1},
       }) {
    SCOPED_TRACE(c.name);
    terminal.output.clear();
    replayed = 0;
    shown = TerminalScreen(6, 24);
    console.clear();
    console.moveTo(c.row, c.column, Location::BannerHome);
    console.printUnchecked(c.text);
    if (c.moveToColumn > 0) console.moveTo(c.row, c.moveToColumn, Location::BannerHome);
    console.finish();
    replay();
    EXPECT_EQ(shown.cursorRow(), c.shellRow);
    EXPECT_EQ(shown.cursorColumn(), c.shellColumn);
    EXPECT_TRUE(shown.cursorVisible());
    EXPECT_TRUE(shown.blankFromCursor());
    bool whole = false;
    for (int row = 1; row <= 6; ++row) whole = whole || shown.row(row).starts_with(c.text);
    EXPECT_TRUE(whole) << c.text;
  }
}

// A window that changed its size during the run shows the model fitted to
// it: every text whole, the rows down to the cursor, and the shell after them.
struct WindowCase {
  const char* name;
  ScreenSize window;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class ResizedWindowTest : public MirrorTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  // The rows of a whole run, from row 1; the cursor below the last.
  static constexpr std::string_view kRows[] = {
      "QVSUM v1.0", "Tallies the message areas tossed and scanned by the tosser", "",
      "Reading Quorvex Log:    5", "Analyzing toss log file...", "Sorting log file...",
      "Writing log file...", "All done!", "Thanks for using QVSUM"};

  void showRows(std::size_t count) {
    console.clear();
    for (std::size_t i = 0; i < count; ++i) {
      console.moveTo(static_cast<int>(i) + 1, 1, Location::BannerHome);
      console.printUnchecked(kRows[i]);
    }
    console.moveTo(static_cast<int>(count) + 1, 1, Location::BannerHome);
  }

  // The window's rows as one text: a wrapped row reads on across the next.
  static std::string joined(const TerminalScreen& window, int rows) {
    std::string all;
    for (int row = 1; row <= rows; ++row) all += window.row(row);
    return all;
  }
};

TEST_P(ResizedWindowTest, ShowsTheRowsDownToTheCursorWholeAndTheShellAfterThem) {
  ScreenSize window = GetParam().window;
  showRows(7);
  console.refresh();
  terminal.screenSize = window;
  terminal.repaintRequest = true;  // the window changed
  std::size_t resized = terminal.output.size();
  showRows(std::size(kRows));  // the run goes on
  console.refresh();
  console.finish();

  // Whatever the terminal showed before, the repaint covers it all.
  TerminalScreen after(window.rows, window.columns);
  ASSERT_TRUE(after.replay(since(resized))) << after.error();
  std::string all = joined(after, window.rows);
  std::size_t done = all.find("All done!");
  ASSERT_NE(done, std::string::npos) << all;
  EXPECT_NE(all.find("Thanks for using QVSUM", done), std::string::npos) << all;
  EXPECT_TRUE(after.blankFromCursor());
  EXPECT_TRUE(after.cursorVisible());
  // The cursor's row is the one after the closing line's (wrapped) rows.
  int columns = window.columns;
  int closingRows = (21 + columns) / columns;
  EXPECT_TRUE(after.row(after.cursorRow() - closingRows).starts_with(std::string_view("Thanks").substr(0, columns)));
  EXPECT_EQ(after.cursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    WindowSizes, ResizedWindowTest,
    ::testing::Values(WindowCase{"FewerRows", {6, 80}}, WindowCase{"FewerColumns", {25, 40}},
                      WindowCase{"NarrowAndLow", {8, 12}}, WindowCase{"Larger", {30, 100}},
                      WindowCase{"OneColumn", {40, 1}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST_F(MirrorTest, AWindowBackAtItsSizeShowsTheModelAgain) {
  console.clear();
  console.moveTo(2, 1, Location::BannerHome);
  console.print("kept");
  terminal.screenSize = {10, 30};
  terminal.repaintRequest = true;
  console.refresh();
  terminal.screenSize = {25, 80};
  terminal.repaintRequest = true;
  std::size_t back = terminal.output.size();
  console.refresh();
  TerminalScreen again(25, 80);
  ASSERT_TRUE(again.replay(since(back))) << again.error();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(again.row(row), glyphs(row)) << "row " << row;
}

// TERM=dumb: the texts and line ends as written, not a single control.
TEST(PlainTerminalTest, GetsEachTextAndLineEndAsWrittenAndNoControlSequence) {
  EndRequests endRequests;
  FakeClock clock;
  FakeTerminal terminal;
  terminal.controlSequences = false;
  Console console({6, 20}, endRequests, clock, terminal);
  console.clear();
  console.moveTo(1, 1, Location::BannerHome);
  console.print("QVSUM");
  console.print(" v1.0");
  console.newLine();
  console.print("a text longer than one row\n");  // wraps on the model, not here
  console.newLine();
  console.moveTo(4, 15, Location::BannerHome);
  console.print("moved");  // a text too long for the rest of the row
  console.newLine();
  terminal.repaintRequest = true;  // as after a stop or a resize: nothing to repaint
  console.refresh();
  console.showFatalReport(53, Location::LogOpen);
  console.finish();
  EXPECT_EQ(terminal.output, "QVSUM v1.0\na text longer than one row\xe2\x97\x99\nmoved\n\nError 53 at pgm-ctr: " +
                                 std::to_string(static_cast<int>(Location::LogOpen)));
}

// A Windows console: rows of cells and the cursor's place, as the model has
// them, and never a control sequence.
TEST(CellTerminalTest, GetsTheModelsRowsAndCursorAndNoControlSequence) {
  EndRequests endRequests;
  FakeClock clock;
  FakeTerminal terminal;
  terminal.cells = true;
  Console console({4, 12}, endRequests, clock, terminal);
  auto expectCellsShowTheModel = [&] {
    ASSERT_EQ(terminal.cellRows.size(), 4u);
    for (int row = 1; row <= 4; ++row) {
      EXPECT_EQ(terminal.cellRows[static_cast<std::size_t>(row - 1)], console.rowText(row)) << "row " << row;
    }
  };
  terminal.acquire();
  console.clear();
  console.moveTo(1, 1, Location::BannerHome);
  console.print(std::string("\x1b[2J\n\r\x07", 8));  // bytes that would act on a terminal
  console.newLine();
  console.refresh();
  expectCellsShowTheModel();
  EXPECT_EQ(terminal.cursorRow, 2);
  EXPECT_EQ(terminal.cursorColumn, 1);
  EXPECT_FALSE(terminal.cursorVisible);
  for (int line = 0; line < 5; ++line) {  // scrolls
    console.print("line " + std::to_string(line));
    console.newLine();
  }
  console.refresh();
  expectCellsShowTheModel();
  console.showFatalReport(53, Location::LogOpen);
  console.finish();
  expectCellsShowTheModel();
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.output.find('\x1b'), std::string::npos);
}

TEST_F(MirrorTest, HeadlessTheTerminalGetsNothing) {
  terminal.isPresent = false;
  console.clear();
  console.print("text");
  console.refresh();
  console.showFatalReport(53, Location::LogOpen);
  EXPECT_EQ(terminal.output, "");
}

}  // namespace
}  // namespace qvsum
