// How the console model is shown on a curses terminal, as pure functions: colours, cell styles,
// stand-in glyphs, which rows must fit and the size notice. Nothing here touches a terminal or
// names a curses type, so tests check all of it directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace terminal {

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
