/*
 * Drives the Console through its public calls and reads back the cells, cursor and colours that
 * result, with a ScriptedBackend in place of a terminal. The backend feeds scripted keys in and
 * counts or records what the console sends out: presents, beeps, pauses and launch lines. The
 * fixture tests begin on a reset, attached and cleared console, so none depends on what an earlier
 * one left. The launch test does its own setup because clearing already takes the screen.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/platform_error.h"
#include "platform/scripted_backend.h"
#include "testing/screen_text.h"

namespace platform {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // The order matters: reset drops the earlier test's state, attach gives the console this test's
  // backend, and clearScreen, which needs that backend, takes the screen.
  void SetUp() override {
    screen.reset();
    screen.attach(backend);
    screen.clearScreen();
  }

  // The codes of a row from `from` to `to`, as text.
  std::string codes(int row, int from, int to) const {
    return testing_support::rowCodes(screen.grid(), row, from, to);
  }

  // Takes a plain function pointer, so the lambdas passed in cannot capture and get the console as
  // their argument. 0 means nothing was thrown; an exception of another type passes through and
  // fails the test.
  int errorCodeOf(void (*action)(Console&)) {
    try {
      action(screen);
    } catch (const PlatformError& error) {
      return error.code;
    }
    return 0;
  }

  // googletest builds a new fixture object per test, so the backend's counts and key script start
  // afresh.
  ScriptedBackend backend;
  Console& screen = console();
};

// Where a text lands, and where the cursor goes, for the fit check and the line ends.
TEST_F(ConsoleTest, WriteTextFitAndLineEnds) {
  struct Case {
    Position start;
    std::string text;
    Position textStart;
    Position cursorAfter;
  };
  // A text too long for the rest of its row starts on the next one. "previous/next" has 13
  // characters: from column 68 it ends exactly in column 80 and stays, while from column 70 only
  // 11 columns are left, so it moves. Filling column 80 puts the cursor at column 1 of the next
  // row at once. The 81 z's start on row 3, fill it, and leave one on row 4.
  const Case cases[] = {
      {{5, 70}, "previous/next", {6, 1}, {6, 14}},
      {{5, 68}, "previous/next", {5, 68}, {6, 1}},
      {{5, 76}, "exit", {5, 76}, {5, 80}},
      {{3, 13}, std::string(56, 'x'), {3, 13}, {3, 69}},
      {{2, 1}, std::string(80, 'y'), {2, 1}, {3, 1}},
      {{2, 5}, std::string(81, 'z'), {3, 1}, {4, 2}},
  };
  for (const Case& c : cases) {
    screen.clearScreen();
    screen.setCursor(c.start.row, c.start.column);
    screen.writeText(c.text);
    SCOPED_TRACE(c.text + " from column " + std::to_string(c.start.column));
    EXPECT_EQ(screen.cell(c.textStart.row, c.textStart.column).code,
              static_cast<std::uint8_t>(c.text[0]));
    // The cell to the left must still be blank, which catches a text that starts too early; column
    // 1 has no such cell.
    if (c.textStart.column > 1) {
      EXPECT_EQ(screen.cell(c.textStart.row, c.textStart.column - 1).code, 32);
    }
    EXPECT_EQ(screen.cursor(), c.cursorAfter);
  }
}

TEST_F(ConsoleTest, LineEndThenWriteLineMovesToNextRow) {
  screen.setCursor(3, 13);
  // The dashes fill columns 13 to 68, so the line end finds the cursor at column 69 and moves down
  // one row only.
  screen.writeLine(std::string(56, '-'));
  EXPECT_EQ(screen.cursor(), (Position{4, 1}));
}

// Rows 1..24 scroll; row 25 never moves.
TEST_F(ConsoleTest, ScrollingKeepsRowTwentyFive) {
  // Row r gets the letter 'A' + r - 1, so row 24 holds 'X' and row 25 'Y'. After one scroll, row 1
  // shows 'B' and row 23 'X'.
  for (int row = 1; row <= 25; ++row) {
    screen.setCursor(row, 1);
    screen.writeText(std::string(1, static_cast<char>('A' + row - 1)));
  }
  screen.setCursor(24, 1);
  screen.writeLine();
  EXPECT_EQ(screen.cell(1, 1).code, 'B');
  EXPECT_EQ(screen.cell(23, 1).code, 'X');
  EXPECT_EQ(screen.cell(24, 1).code, ' ');
  EXPECT_EQ(screen.cell(25, 1).code, 'Y');
  EXPECT_EQ(screen.cursor(), (Position{24, 1}));

  // A character in column 80 of row 24 scrolls too.
  screen.setCursor(24, 80);
  // Filling column 80 wraps the cursor past row 24, and that alone scrolls, so the 'q' is found on
  // row 23.
  screen.writeText("q");
  EXPECT_EQ(screen.cell(23, 80).code, 'q');
  EXPECT_EQ(screen.cursor(), (Position{24, 1}));

  // A line end on row 25 goes to row 24 and scrolls.
  screen.setCursor(25, 5);
  screen.writeLine();
  EXPECT_EQ(screen.cell(25, 1).code, 'Y');
  // The 'q' has gone up from row 23 to row 22, which shows that the line end on row 25 scrolled.
  EXPECT_EQ(screen.cell(22, 80).code, 'q');
  EXPECT_EQ(screen.cursor(), (Position{24, 1}));
}

TEST_F(ConsoleTest, ScrolledInRowTakesCurrentColours) {
  screen.setColor(15, 1);
  screen.setCursor(24, 1);
  screen.writeLine();
  EXPECT_EQ(screen.cell(24, 40), (Cell{32, 15, 1}));
  // This row was row 24 before the scroll and keeps the colours it was cleared with.
  EXPECT_EQ(screen.cell(23, 40), (Cell{32, 7, 0}));
}

// Control codes from data files act inside the grid only.
TEST_F(ConsoleTest, ControlCodes) {
  screen.setCursor(2, 1);
  // The tab goes from column 3 to the stop at column 9, writing blanks; stops are eight columns
  // apart.
  screen.writeText("ab\tc");
  EXPECT_EQ(codes(2, 1, 10), "ab      c ");
  EXPECT_EQ(screen.cursor(), (Position{2, 10}));

  screen.setCursor(3, 73);
  // From the stop at column 73 the blanks run through column 80, so the cursor wraps like after
  // ordinary text.
  screen.writeText("\t");
  EXPECT_EQ(screen.cursor(), (Position{4, 1}));
  EXPECT_EQ(screen.cell(3, 80).code, 32);

  screen.setCursor(5, 1);
  screen.writeText("one\rtwo");
  EXPECT_EQ(codes(5, 1, 4), "one ");
  EXPECT_EQ(codes(6, 1, 3), "two");
  screen.writeText("\n");
  EXPECT_EQ(screen.cursor(), (Position{7, 1}));

  screen.writeText("\x0b");
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
  // Two right, three down, one up and one left: (1,3), (4,3), (3,3), (3,2).
  screen.writeText("\x1c\x1c\x1f\x1f\x1f\x1e\x1d");
  EXPECT_EQ(screen.cursor(), (Position{3, 2}));
  // More steps than there is room for: at column 1 and row 1 the cursor stays put and does not
  // wrap.
  screen.writeText("\x1d\x1d\x1e\x1e\x1e");
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));

  int beepsBefore = backend.beeps();
  screen.writeText("\a");
  EXPECT_EQ(backend.beeps(), beepsBefore + 1);

  screen.setColor(15, 1);
  screen.writeText("x\x0c");
  EXPECT_EQ(screen.cell(12, 40), (Cell{32, 15, 1}));
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
}

// Codes that are not control codes are stored as they are, ESC and C1 bytes included.
TEST_F(ConsoleTest, OtherCodesAreStoredAsCells) {
  screen.setCursor(1, 1);
  // The length is given because the text holds a zero byte, which would otherwise end it. Here
  // 0x08 is an ordinary cell, although readLine takes it as the erase key.
  screen.writeText(std::string("\x1b[2J\x9b\x08\x00\xff", 8));
  EXPECT_EQ(codes(1, 1, 8), std::string("\x1b[2J\x9b\x08\x00\xff", 8));
}

TEST_F(ConsoleTest, ClearScreenUsesCurrentColours) {
  screen.setColor(4, 0);
  screen.clearScreen();
  EXPECT_EQ(screen.cell(25, 80), (Cell{32, 4, 0}));
  screen.setColor(15, 1);
  screen.clearScreen();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // ASSERT stops at the first wrong cell, so a broken clear does not report every cell.
      ASSERT_EQ(screen.cell(row, column), (Cell{32, 15, 1}));
    }
  }
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
}

TEST_F(ConsoleTest, RangeErrorsRaiseCodeFiveAndChangeNothing) {
  // The cursor is put away from its home position so that a failed call that moved it would show
  // below.
  screen.setCursor(25, 1);
  EXPECT_EQ(screen.cursor(), (Position{25, 1}));
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setCursor(26, 1); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setCursor(1, 81); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setCursor(0, 1); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setColor(32, 0); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setColor(7, 16); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setWidth(60); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.pauseSeconds(-1); }), 5);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.pauseSeconds(86401); }), 5);
  EXPECT_EQ(errorCodeOf([](Console&) { repeatChar(256, 1); }), 5);
  EXPECT_EQ(errorCodeOf([](Console&) { repeatChar(65, -1); }), 5);
  EXPECT_EQ(screen.cursor(), (Position{25, 1}));
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(errorCodeOf([](Console& c) { c.setWidth(80); }), 0);
}

TEST(NumberText, Forms) {
  // The place of the minus sign is a blank for zero and positive numbers.
  EXPECT_EQ(numberText(5), " 5");
  EXPECT_EQ(numberText(123), " 123");
  EXPECT_EQ(numberText(-3), "-3");
  EXPECT_EQ(numberText(0), " 0");
  EXPECT_EQ(numberText(-32768), "-32768");
  EXPECT_EQ(repeatChar(196, 3), "\xc4\xc4\xc4");
  EXPECT_EQ(repeatChar(65, 0), "");
}

TEST_F(ConsoleTest, WriteNumberAddsTrailingBlank) {
  screen.setCursor(2, 1);
  screen.writeNumber(53);
  screen.writeNumber(0);
  // " 53 " takes four columns and " 0 " three; the last blank is the untouched cell under the
  // cursor in column 8.
  EXPECT_EQ(codes(2, 1, 8), " 53  0  ");
  EXPECT_EQ(screen.cursor(), (Position{2, 8}));
}

TEST_F(ConsoleTest, KeysHeldByKeyAvailableComeFirst) {
  EXPECT_EQ(screen.readKey(), "");
  backend.typeAhead({"a", extendedKey(kScanLeft)});
  // Asking for a key may already take it from the backend, so the console must hand out what it
  // holds before the "z" typed later.
  EXPECT_TRUE(screen.keyAvailable());
  backend.typeAhead({"z"});
  EXPECT_EQ(screen.readKey(), "a");
  // An extended key is two bytes, zero and then the scan code, so the length must be given here
  // too.
  EXPECT_EQ(screen.readKey(), std::string("\0\x4b", 2));
  EXPECT_EQ(screen.readKey(), "z");
  EXPECT_FALSE(screen.keyAvailable());
}

TEST_F(ConsoleTest, WaitForKeyShowsTheGridAndEndsOnHangUp) {
  backend.typeWhenWaiting({"x"});
  screen.waitForKey();
  EXPECT_EQ(backend.presents(), 1);
  // waitForKey leaves the key in place for the next readKey.
  EXPECT_EQ(screen.readKey(), "x");
  try {
    // The script has no keys left, which the backend reports as a hang-up; the terminal must be
    // restored before ProgramEnd arrives here.
    screen.waitForKey();
    FAIL() << "a hang-up must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 129);
  }
  EXPECT_TRUE(backend.restored());
}

TEST_F(ConsoleTest, PauseCountsClockTicks) {
  // 0.53 s is about 9.65 ticks and comes out as ten, or 549254 microseconds. The zero pause after
  // it never reaches the backend.
  screen.pauseSeconds(0.53);
  screen.pauseSeconds(0);
  ASSERT_EQ(backend.pauses().size(), 1u);
  // Ten ticks of 1/18.2065 s.
  EXPECT_NEAR(static_cast<double>(backend.pauses()[0].count()), 549254, 2);
}

// readLine: what the user types, and what the line gives.
TEST_F(ConsoleTest, ReadLineItems) {
  const KeyCode left = extendedKey(kScanLeft);
  struct Case {
    std::vector<KeyCode> keys;
    std::string result;
  };
  // Leading blanks are dropped but trailing ones stay, and a comma ends the item unless it stands
  // inside quotes. Erasing an empty line does nothing, Esc discards what was typed, and keys such
  // as Tab or the right arrow are ignored.
  const Case cases[] = {
      {{" ", " ", "1", "2", "/", "2", "5"}, "12/25"},
      {{"1", "2", ",", "x"}, "12"},
      {{"1", " ", " "}, "1  "},
      {{}, ""},
      {{" ", " "}, ""},
      {{"1", "x", "\x08", "2"}, "12"},
      {{"1", "x", left, "2"}, "12"},
      {{"\x08", "7"}, "7"},
      {{"1", "2", "\x1b", "9"}, "9"},
      {{"1", "\t", "\x01", extendedKey(kScanRight), "\x80", "2"}, "12"},
      {{"\"", "1", ",", "2", "\"", "x"}, "\"1,2\""},
      {{" ", "\"", "a"}, "\"a"},
  };
  for (const Case& c : cases) {
    screen.clearScreen();
    std::vector<KeyCode> keys = c.keys;
    keys.push_back("\r");
    backend.typeWhenWaiting(keys);
    EXPECT_EQ(screen.readLine("date "), c.result);
  }
}

TEST_F(ConsoleTest, ReadLineEchoPlacementAndLimit) {
  screen.setCursor(11, 1);
  std::vector<KeyCode> keys(300, "7");
  keys.push_back("\r");
  backend.typeBatchWhenWaiting(keys);
  // The prompt takes 38 columns and "? " two more, so the echo starts in column 41. Of the 300
  // sevens typed, 255 are kept.
  std::string line = screen.readLine(std::string("mm/dd/yyyy for the year 2000 or later "));
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(codes(11, 38, 41), " ? 7");
  EXPECT_EQ(screen.cell(11, 40).code, ' ');
  EXPECT_EQ(screen.cell(11, 41).code, '7');
}

TEST_F(ConsoleTest, ReadLineEraseBlanksTheEcho) {
  screen.setCursor(11, 1);
  backend.typeWhenWaiting({"4", "2", "\x08", "\r"});
  EXPECT_EQ(screen.readLine("n"), "4");
  // The erased "2" stood in column 5, which must be blank again.
  EXPECT_EQ(codes(11, 1, 5), "n? 4 ");
  EXPECT_EQ(screen.cursor(), (Position{12, 1}));
}

TEST_F(ConsoleTest, EquipmentByteTellsMonochrome) {
  // Both bits of the mask are set for a monochrome screen only, so the whole masked value is
  // compared, not just tested for non-zero.
  EXPECT_NE(screen.readEquipmentByte() & 0x30, 0x30);
  ScriptedBackend mono(false);
  screen.attach(mono);
  EXPECT_EQ(screen.readEquipmentByte() & 0x30, 0x30);
}

TEST(ConsoleLaunch, TextBeforeTheScreenIsTakenGoesToTheTerminal) {
  ScriptedBackend backend;
  Console& screen = console();
  screen.reset();
  screen.attach(backend);
  screen.writeLine();
  screen.writeText("TOLVENAR");
  screen.writeLine("  Version");
  EXPECT_FALSE(backend.screenTaken());
  // The lone line end gives an empty line, and writeText stays open until writeLine completes it,
  // so the two texts form one line.
  EXPECT_EQ(backend.launchLines(), (std::vector<std::string>{"", "TOLVENAR  Version"}));
  screen.clearScreen();
  EXPECT_TRUE(backend.screenTaken());
}

}  // namespace
}  // namespace platform
