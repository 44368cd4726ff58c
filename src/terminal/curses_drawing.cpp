// Drawing the grid: only the cells that changed, centred in the window, or the size notice.
#include <curses.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "terminal/curses_backend.h"

namespace terminal {

using platform::cellAt;
using platform::cp437Glyph;

void TerminalBackend::layout() {
  rowsNeeded_ = rowsToShow(last_);
  fits_ = LINES >= rowsNeeded_ && COLS >= kColumns;
  rowsShown_ = std::min(LINES, kRows);
  originRow_ = fits_ ? (LINES - rowsShown_) / 2 : 0;
  originColumn_ = fits_ ? (COLS - kColumns) / 2 : 0;
}

short TerminalBackend::pairFor(const CellStyle& style) {
  if (colors_ == 0 || (style.foreground == COLOR_WHITE && style.background == COLOR_BLACK)) {
    return 0;  // pair 0 is white on black after start_color
  }
  short& pair = pairs_[style.foreground * 8 + style.background];
  if (pair == 0) {
    if (nextPair_ >= COLOR_PAIRS) {
      return 0;
    }
    init_pair(nextPair_, style.foreground, style.background);
    pair = nextPair_++;
  }
  return pair;
}

void TerminalBackend::drawCell(int row, int column, const Cell& cell) {
  const CellStyle style = cellStyle(cell.foreground, cell.background & 7, colors_);
  const short pair = pairFor(style);
  attr_t attrs = A_NORMAL;
  if (style.bold) {
    attrs |= A_BOLD;
  }
  const int y = originRow_ + row;
  const int x = originColumn_ + column;
  // The bottom-right cell reports ERR although it is drawn, so results are not checked.
  if (utf8_) {
    if (style.reverse) {
      attrs |= A_REVERSE;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(cp437Glyph(cell.code)), 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvadd_wch(y, x, &cc);
    return;
  }
  const StandIn s = standIn(cell.code);
  if (style.reverse != s.reverse) {
    attrs |= A_REVERSE;
  }
  chtype ch = static_cast<unsigned char>(s.reverse ? ' ' : s.ascii);
  if (s.acs != 0 && !s.reverse) {
    ch = NCURSES_ACS(s.acs);
  }
  mvaddch(y, x, ch | attrs | COLOR_PAIR(pair));
}

void TerminalBackend::placeCursor() {
  if (!fits_) {
    return;
  }
  const int row = std::clamp(lastCursor_.row, 1, rowsShown_) - 1;
  const int column = std::clamp(lastCursor_.column, 1, kColumns) - 1;
  move(originRow_ + row, originColumn_ + column);
}

// Everything again from the last grid: after a resize, a resume, or when it fits again.
void TerminalBackend::redrawAll() {
  layout();
  erase();
  clearok(curscr, TRUE);
  if (fits_) {
    for (int r = 0; r < rowsShown_; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        drawCell(r, c, cellAt(last_, r, c));
      }
    }
    shown_ = last_;
    shownValid_ = true;
    placeCursor();
  } else if (COLS < kNarrowestNotice) {
    // ncurses' update reads out of bounds in windows this narrow, so it is not asked to draw: the
    // terminal is cleared directly, and the full repaint once the window grows redraws it all.
    shownValid_ = false;
    sendRaw(terminfoBytes("clear").c_str());
    return;
  } else {
    drawNotice();
    shownValid_ = false;
  }
  refresh();
}

// Never more text than the window holds: curses misbehaves on text wider than a narrow window.
void TerminalBackend::drawNotice() {
  const std::string notice = sizeNotice(rowsNeeded_, COLS, LINES);
  // In a one-row window the last cell is the bottom-right one, which would scroll.
  const int room = LINES > 1 ? COLS : COLS - 1;
  mvaddnstr(0, 0, notice.c_str(), std::min(static_cast<int>(notice.size()), room));
}

void TerminalBackend::present(const Grid& grid, Position cursor) {
  const Held held;
  last_ = grid;
  lastCursor_ = cursor;
  if (!screenOn_) {
    return;
  }
  if (handleFlags()) {
    return;  // redrawn from the grid just stored
  }
  // Row 25 written or blanked in a 24-row window changes between the grid and the notice.
  const bool fitted = fits_;
  const int noticeRows = rowsNeeded_;
  layout();
  if (fits_ != fitted || (!fits_ && rowsNeeded_ != noticeRows)) {
    redrawAll();
    return;
  }
  if (!fits_) {
    return;  // the notice stays until the window is large enough
  }
  // Only changed cells go into stdscr, so one refresh sends one update of just those. A blank
  // whose foreground alone changed goes in first and is then marked untouched: stdscr keeps
  // rows of one colour for later updates, but the terminal is not sent what it cannot show.
  if (shownValid_) {
    bool unseen = false;
    for (int r = 0; r < rowsShown_; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const Cell& cell = cellAt(grid, r, c);
        Cell& shown = cellAt(shown_, r, c);
        if (shown != cell && !cellChanged(shown, cell, colors_)) {
          drawCell(r, c, cell);
          shown = cell;
          unseen = true;
        }
      }
    }
    if (unseen) {
      untouchwin(stdscr);
    }
  }
  for (int r = 0; r < rowsShown_; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const Cell& cell = cellAt(grid, r, c);
      Cell& shown = cellAt(shown_, r, c);
      if (!shownValid_ || shown != cell) {
        drawCell(r, c, cell);
        shown = cell;
      }
    }
  }
  shownValid_ = true;
  placeCursor();
  refresh();
  // On a slow line the update is still on its way after refresh; keys typed while it paints
  // must be waiting before the caller looks for keys.
  tcdrain(outFd_);
}

// After a resize or a resume: everything drawn again. True when it was.
bool TerminalBackend::handleFlags() {
  if (!takeRedraw() || !screenOn_) {
    return false;
  }
  // The size may have changed while we were stopped too, so always ask the tty.
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  redrawAll();
  return true;
}

}  // namespace terminal
