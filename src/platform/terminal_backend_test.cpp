#include "platform/terminal_backend.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

KeyCode extended(int scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}

// Each row: a key as curses reports it, and what the program receives ("" = not a key press).
TEST(DecodeCursesKey, Table) {
  using namespace curses_key;
  const struct {
    const char* name;
    int key;
    KeyCode expected;
  } cases[] = {
      // The keys the program acts on.
      {"Esc", 27, "\x1b"},
      {"Left", kLeft, extended(75)},
      {"Right", kRight, extended(77)},
      {"PgUp", kPageUp, extended(73)},
      {"Ins", kInsert, extended(82)},
      // Other extended keys keep their PC scan codes.
      {"Up", kUp, extended(72)},
      {"Down", kDown, extended(80)},
      {"PgDn", kPageDown, extended(81)},
      {"Home", kHome, extended(71)},
      {"End", kEnd, extended(79)},
      {"Del", kDelete, extended(83)},
      {"Shift-Tab", kBackTab, extended(15)},
      {"F1", kF0 + 1, extended(59)},
      {"F10", kF0 + 10, extended(68)},
      {"F11", kF0 + 11, extended(133)},
      {"F12", kF0 + 12, extended(134)},
      {"keypad 9", kUpperRight, extended(73)},
      {"keypad 7", kUpperLeft, extended(71)},
      // Ordinary keys, Enter and Backspace in their PC form.
      {"a", 'a', "a"},
      {"digit", '1', "1"},
      {"blank", ' ', " "},
      {"tilde", '~', "~"},
      {"Ctrl-A", 1, "\x01"},
      {"Enter as LF", '\n', "\r"},
      {"Enter as CR", '\r', "\r"},
      {"keypad Enter", kEnter, "\r"},
      {"Backspace as BS", 8, "\b"},
      {"Backspace as DEL", 127, "\b"},
      {"KEY_BACKSPACE", kBackspace, "\b"},
      // Not keys for the program.
      {"resize", kResize, ""},
      {"NUL", 0, ""},
      {"UTF-8 lead byte", 0xC3, "\xc3"},
      {"byte 255", 255, "\xff"},
      {"keypad 5", kCentre, std::string("\0\x4c", 2)},
      {"F13", kF0 + 13, std::string("\0\0", 2)},
      {"unknown code", 0777, std::string("\0\0", 2)},
      {"ERR", -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeCursesKey(c.key), c.expected) << c.name;
  }
}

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
      {130, {'?', 0, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standIn(static_cast<std::uint8_t>(c.code)), c.expected) << "code " << c.code;
  }
  for (int code = 0; code < 256; ++code) {
    const char a = standIn(static_cast<std::uint8_t>(code)).ascii;
    EXPECT_TRUE(a >= 32 && a <= 126) << "code " << code;
  }
}

}  // namespace
}  // namespace platform
