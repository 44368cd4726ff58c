// How the console model is shown on a curses terminal, as pure functions: key decoding, colours,
// cell styles, stand-in glyphs, which rows must fit and the size notice. Nothing here touches a
// terminal or names a curses type, so tests check all of it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/console.h"

namespace terminal {

// Curses key numbers as ncurses defines them; the backend checks them against <curses.h>.
namespace curses_key {
constexpr int kDown = 0402;
constexpr int kUp = 0403;
constexpr int kLeft = 0404;
constexpr int kRight = 0405;
constexpr int kHome = 0406;
constexpr int kBackspace = 0407;
constexpr int kF0 = 0410;  // F(n) is kF0 + n
constexpr int kDelete = 0512;
constexpr int kInsert = 0513;
constexpr int kPageDown = 0522;
constexpr int kPageUp = 0523;
constexpr int kEnter = 0527;
constexpr int kUpperLeft = 0534;   // keypad 7
constexpr int kUpperRight = 0535;  // keypad 9
constexpr int kCentre = 0536;      // keypad 5
constexpr int kLowerLeft = 0537;   // keypad 1
constexpr int kLowerRight = 0540;  // keypad 3
constexpr int kBackTab = 0541;
constexpr int kEnd = 0550;
constexpr int kResize = 0632;
}  // namespace curses_key

// The KeyCode of one key as curses reports it (a key code, or a character below 128). Returns ""
// for what is not a key press: KEY_RESIZE and ERR. NUL (Ctrl-@) gives code 0 and scan code 3, as on
// the PC. A key without a PC scan code gives code 0 followed by 0, which matches no command but
// still ends a report. Code 27 is a lone Esc; decodeKeySequence has already told it from a key
// sequence.
platform::KeyCode decodeCursesKey(int cursesKey);

// The KeyCode of a character typed beyond ASCII (or of any character, below 128 as
// decodeCursesKey): its code page 437 code where it has one, as a PC keyboard gives it, else a
// key press without a code.
platform::KeyCode decodeTypedCharacter(char32_t character);

// A key press with no PC code of its own: it ends a report but matches no command.
inline platform::KeyCode keyWithoutCode() {
  return platform::extendedKey(0);
}

// One thing the terminal's input gave when it was read.
struct InputEvent {
  enum Kind {
    kNothing,    // nothing arrived within the wait
    kKey,        // a key curses decoded from its sequence (a KEY_ number)
    kByte,       // a byte curses did not decode, 0..255
    kCharacter,  // a character the locale has already decoded (locales other than UTF-8)
  };
  Kind kind = kNothing;
  int value = 0;
  bool operator==(const InputEvent&) const = default;
};

// What decodeKeySequence makes of the events read so far.
struct KeyDecision {
  // False: the events so far begin a key but do not end it; read one more, waiting for it up to
  // the escape delay when `waitForMore` (else taking only what has already arrived).
  bool complete = false;
  bool waitForMore = false;
  // When complete: the key ("" when there was none: nothing waiting, or only a resize), and the
  // number of events it took; the events after those begin the next key.
  platform::KeyCode key;
  std::size_t used = 0;
  // A resize came among the events taken: the screen must be drawn again.
  bool resized = false;
};

// Decides the first key of `events`, what the terminal gave in order. A lone Esc (27, then
// nothing) is Esc. An Esc with more behind it is one key press without a code, taken whole: Alt+x
// (ESC x), Alt on a key that itself begins with Esc (ESC ESC [ D, or ESC and the key curses
// decoded), a sequence no terminfo names (ESC [ parameters and final byte, or ESC O and one
// byte). In a UTF-8 locale bytes of 0x80 and above are put together as UTF-8; a byte that cannot
// begin or continue a character is a key press of its own, and a byte that ends such a broken
// character early (an Esc, say) is left to begin the next key. A resize within a key is taken
// with it and reported, so that it neither splits the key nor is lost.
KeyDecision decodeKeySequence(std::span<const InputEvent> events, bool utf8);

// A PC colour 0..7 as a curses colour number: the PC has red in bit 2, curses in bit 0.
int cursesColor(int pcColor);

// How one cell's colours are drawn.
struct CellStyle {
  short foreground = 7;  // curses colour numbers; -1 when drawn without colour
  short background = 0;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// The style of PC colours `foreground` (0..15) on `background` (0..7) on a terminal with
// `terminalColors` colours (curses COLORS), or without colour when `terminalColors` is 0.
// Bright foregrounds use colours 8..15 where there are 16 or more, else bold. Without colour,
// a bright foreground is bold and a black one on a coloured background is reversed.
CellStyle cellStyle(int foreground, int background, int terminalColors);

// How a code is shown where the terminal cannot show Unicode.
struct StandIn {
  char ascii = '?';      // the character drawn, in stdio text or when `acs` is 0
  char acs = 0;          // non-zero: the VT100 line-drawing letter (ncurses acs_map index)
  bool reverse = false;  // a reversed blank: the full block
  bool operator==(const StandIn&) const = default;
};
StandIn standIn(std::uint8_t code);

// How many rows of the grid a window must show: 24 while row 25 is blank on black (so an 80x24
// window loses nothing), else all 25.
int rowsToShow(const platform::Grid& grid);

// Whether drawing `after` where `before` is shown changes what the terminal shows. A blank whose
// background and attributes stay the same is no change, whatever its foreground.
bool cellChanged(const platform::Cell& before, const platform::Cell& after, int terminalColors);

// The line shown instead of the grid while the window is smaller than 80 by `rowsNeeded`; it
// fits a 40-column window.
std::string sizeNotice(int rowsNeeded, int columns, int lines);

}  // namespace terminal
