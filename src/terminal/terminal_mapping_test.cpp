#include "terminal/terminal_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace terminal {
namespace {

using platform::Cell;
using platform::Grid;

// PC colours put red in bit 2, curses in bit 0; green and intensity stay.
TEST(CursesColor, SwapsRedAndBlue) {
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(cursesColor(pc), expected[pc]) << "PC colour " << pc;
    EXPECT_EQ(cursesColor(pc + 8), expected[pc]) << "PC colour " << pc + 8;
  }
}

TEST(CellStyle, ByTerminalColours) {
  const struct {
    int fg, bg, colors;
    CellStyle expected;
  } cases[] = {
      // 16 or more colours: bright foregrounds are colours 8..15.
      {7, 0, 256, {7, 0, false, false}},
      {12, 1, 256, {9, 4, false, false}},  // frame: light red on blue
      {14, 0, 16, {11, 0, false, false}},  // yellow
      {8, 7, 16, {8, 7, false, false}},    // dark grey on light grey
      {4, 0, 256, {1, 0, false, false}},   // red prompt
      // 8 colours: bright is bold.
      {12, 1, 8, {1, 4, true, false}},
      {15, 0, 8, {7, 0, true, false}},
      {6, 3, 8, {3, 6, false, false}},
      // No colour: intensity is bold, black on a background is reversed.
      {7, 0, 0, {-1, -1, false, false}},
      {15, 1, 0, {-1, -1, true, false}},
      {0, 7, 0, {-1, -1, false, true}},
      {8, 7, 0, {-1, -1, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cellStyle(c.fg, c.bg, c.colors), c.expected)
        << c.fg << " on " << c.bg << " with " << c.colors << " colours";
  }
}

// Without Unicode the frame becomes line drawing, and nothing else can reach the terminal raw.
TEST(StandIn, FrameGlyphsAndSafeFallback) {
  const struct {
    int code;
    StandIn expected;
  } cases[] = {
      {179, {'|', 'x', false}}, {180, {'+', 'u', false}}, {191, {'+', 'k', false}},
      {192, {'+', 'm', false}}, {195, {'+', 't', false}}, {196, {'-', 'q', false}},
      {215, {'+', 'n', false}}, {217, {'+', 'j', false}}, {218, {'+', 'l', false}},
      {219, {'#', 0, true}},    {26, {'>', '+', false}},  {27, {'<', ',', false}},
      {0, {' ', 0, false}},     {255, {' ', 0, false}},   {'A', {'A', 0, false}},
      {130, {'e', 0, false}},   {145, {'a', 0, false}},   {225, {'s', 0, false}},
      {224, {'?', 0, false}},   {176, {'?', 0, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standIn(static_cast<std::uint8_t>(c.code)), c.expected) << "code " << c.code;
  }
  for (int code = 0; code < 256; ++code) {
    const char a = standIn(static_cast<std::uint8_t>(code)).ascii;
    EXPECT_TRUE(a >= 32 && a <= 126) << "code " << code;
  }
}

Cell blank(int foreground, int background, std::uint8_t code = 32) {
  return Cell{code, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
}

// A blank's foreground cannot be seen, so changing only it is no change; its background, its
// attributes (bold on 8 colours, reverse without colour) and any glyph are.
TEST(CellChanged, BlankForegroundIsNoChange) {
  const struct {
    const char* name;
    Cell before, after;
    int colors;
    bool changed;
  } cases[] = {
      {"same cell", blank(7, 0), blank(7, 0), 256, false},
      {"blank, other foreground", blank(4, 0), blank(10, 0), 256, false},
      {"blank, bright foreground on 16 colours", blank(7, 1), blank(15, 1), 16, false},
      {"code 0 and code 32", blank(7, 0, 0), blank(12, 0), 256, false},
      {"blank, other background", blank(7, 0), blank(7, 1), 256, true},
      {"blank, bold on 8 colours", blank(7, 0), blank(15, 0), 8, true},
      {"blank, reversed without colour", blank(7, 7), blank(0, 7), 0, true},
      {"blank, monochrome foreground", blank(4, 0), blank(2, 0), 0, false},
      {"letter, other foreground", blank(7, 0, 'a'), blank(4, 0, 'a'), 256, true},
      {"blank becomes a letter", blank(7, 0), blank(7, 0, 'a'), 256, true},
      {"no-break space is not a blank", blank(7, 0, 255), blank(4, 0, 255), 256, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cellChanged(c.before, c.after, c.colors), c.changed) << c.name;
  }
}

// Row 25 may be left out only while nothing on it can be seen.
TEST(RowsToShow, TwentyFourWhileRow25IsBlankOnBlack) {
  Grid grid{};
  EXPECT_EQ(rowsToShow(grid), 24);
  grid[24][79] = blank(12, 0, 0);
  EXPECT_EQ(rowsToShow(grid), 24) << "blank in another foreground";
  grid[24][79] = blank(7, 1);
  EXPECT_EQ(rowsToShow(grid), 25) << "blank on blue";
  grid[24][79] = blank(7, 0, '.');
  EXPECT_EQ(rowsToShow(grid), 25) << "a character";
  grid[24][79] = blank(7, 0);
  grid[23][0] = blank(7, 0, 'x');
  EXPECT_EQ(rowsToShow(grid), 24) << "row 24 does not count";
}

// The notice names both sizes and the way out, in one line of a 40-column window.
TEST(SizeNotice, FitsFortyColumns) {
  EXPECT_EQ(sizeNotice(24, 60, 20), "Enlarge to 80x24 (now 60x20) - Esc quits");
  EXPECT_EQ(sizeNotice(25, 80, 24), "Enlarge to 80x25 (now 80x24) - Esc quits");
  EXPECT_LE(sizeNotice(25, 79, 99).size(), 40u);
}

}  // namespace
}  // namespace terminal
