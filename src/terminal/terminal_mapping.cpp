#include "terminal/terminal_mapping.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace terminal {

using platform::Cell;
using platform::cellAt;
using platform::Grid;
using platform::kRows;

int cursesColor(int pcColor) {
  const int c = pcColor & 7;
  return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2);
}

CellStyle cellStyle(int foreground, int background, int terminalColors) {
  CellStyle style;
  if (terminalColors < 8) {
    style.foreground = -1;
    style.background = -1;
    style.bold = foreground >= 8;
    style.reverse = (background & 7) != 0 && (foreground & 7) == 0;
    return style;
  }
  style.foreground = static_cast<short>(cursesColor(foreground));
  style.background = static_cast<short>(cursesColor(background));
  if (foreground >= 8) {
    if (terminalColors >= 16) {
      style.foreground = static_cast<short>(style.foreground + 8);
    } else {
      style.bold = true;
    }
  }
  return style;
}

namespace {

// The frame's line drawing and the legend's arrows: their VT100 line-drawing letters.
struct LineDrawing {
  std::uint8_t code;
  char acs;
  bool reverse;
};
// VT100 has no double lines (215 takes the single cross); ACS_BLOCK is '#' on xterm, so the
// block is a reversed blank, which is solid.
constexpr LineDrawing kLineDrawing[] = {
    {26, '+', false},  {27, ',', false},  {179, 'x', false}, {180, 'u', false},
    {191, 'k', false}, {192, 'm', false}, {195, 't', false}, {196, 'q', false},
    {215, 'n', false}, {217, 'j', false}, {218, 'l', false}, {219, 0, true},
};

// Every code's stand-in: the platform's ASCII character, and the line drawing where the
// terminal has it.
const std::array<StandIn, 256>& standIns() {
  static const std::array<StandIn, 256> table = [] {
    std::array<StandIn, 256> built{};
    for (int code = 0; code < 256; ++code) {
      built[static_cast<std::size_t>(code)].ascii =
          platform::cp437StandIn(static_cast<std::uint8_t>(code));
    }
    for (const LineDrawing& entry : kLineDrawing) {
      built[entry.code].acs = entry.acs;
      built[entry.code].reverse = entry.reverse;
    }
    return built;
  }();
  return table;
}

}  // namespace

StandIn standIn(std::uint8_t code) {
  return standIns()[code];
}

namespace {

bool isBlank(const Cell& cell) {
  return cell.code == 32 || cell.code == 0;
}

}  // namespace

int rowsToShow(const Grid& grid) {
  const auto& bottom = grid[kRows - 1];
  const bool empty = std::all_of(bottom.begin(), bottom.end(), [](const Cell& cell) {
    return isBlank(cell) && (cell.background & 7) == 0;
  });
  return empty ? kRows - 1 : kRows;
}

bool cellChanged(const Cell& before, const Cell& after, int terminalColors) {
  if (before == after) {
    return false;
  }
  if (!isBlank(before) || !isBlank(after)) {
    return true;
  }
  // A blank shows no foreground: only its background and attributes can be seen.
  CellStyle was = cellStyle(before.foreground, before.background & 7, terminalColors);
  CellStyle now = cellStyle(after.foreground, after.background & 7, terminalColors);
  was.foreground = now.foreground;
  return was != now;
}

std::string sizeNotice(int rowsNeeded, int columns, int lines) {
  return "Enlarge to 80x" + std::to_string(rowsNeeded) + " (now " + std::to_string(columns) + "x" +
         std::to_string(lines) + ") - Esc quits";
}

}  // namespace terminal
