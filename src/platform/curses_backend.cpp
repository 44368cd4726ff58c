// The console on a real terminal. This is the program's only use of curses: the grid, the
// cursor and the keys of the Console model are mapped onto ncursesw here and nowhere else.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/file_handles.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_mapping.h"
#include "platform/terminal_state.h"
#include "platform/tone_queue.h"

namespace platform {

// ---- Key numbers: our copies must match the curses header -------------------------------

static_assert(curses_key::kDown == KEY_DOWN && curses_key::kUp == KEY_UP);
static_assert(curses_key::kLeft == KEY_LEFT && curses_key::kRight == KEY_RIGHT);
static_assert(curses_key::kHome == KEY_HOME && curses_key::kEnd == KEY_END);
static_assert(curses_key::kBackspace == KEY_BACKSPACE && curses_key::kF0 == KEY_F0);
static_assert(curses_key::kDelete == KEY_DC && curses_key::kInsert == KEY_IC);
static_assert(curses_key::kPageDown == KEY_NPAGE && curses_key::kPageUp == KEY_PPAGE);
static_assert(curses_key::kEnter == KEY_ENTER && curses_key::kBackTab == KEY_BTAB);
static_assert(curses_key::kUpperLeft == KEY_A1 && curses_key::kUpperRight == KEY_A3);
static_assert(curses_key::kCentre == KEY_B2 && curses_key::kLowerLeft == KEY_C1);
static_assert(curses_key::kLowerRight == KEY_C3 && curses_key::kResize == KEY_RESIZE);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEscapeDelayMs = 25;
// Below this width the size notice would be cut to nothing useful, so nothing is shown (and
// curses is not asked to update a window this narrow at all).
constexpr int kNarrowestNotice = 16;
// Consecutive reads that fail although input was reported: the terminal is gone.
constexpr int kHangUpReads = 3;

bool noColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// TERM as it may appear in a message: printable ASCII only.
std::string printableTerm() {
  const char* term = std::getenv("TERM");
  std::string out = term == nullptr ? "" : term;
  for (char& c : out) {
    if (c < 32 || c > 126) {
      c = '?';
    }
  }
  return out.substr(0, 40);
}

// A terminfo string capability, or nullptr where the terminal has none or cancels it.
const char* terminfoString(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// The same as bytes to send straight to the terminal, without the padding ("$<5>") that only
// tputs understands; empty where the terminal has no such capability.
std::string terminfoBytes(const char* name) {
  const char* value = terminfoString(name);
  if (value == nullptr) {
    return {};
  }
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<' && std::strchr(p, '>') != nullptr) {
      p = std::strchr(p, '>');
      continue;
    }
    out += *p;
  }
  return out;
}

void sleepFor(Clock::duration length) {
  if (length <= Clock::duration::zero()) {
    return;
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend(FILE* in, FILE* out, bool ownFiles)
      : in_(in),
        out_(out),
        ownFiles_(ownFiles),
        inFd_(fileno(in)),
        outFd_(fileno(out)),
        state_(inFd_) {
    // Wide characters need the user's character type; numbers keep the C format.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0) {
      launchWidth_ = size.ws_col;
    }
  }
  // It owns the terminal's state and perhaps its streams: one of it at a time.
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  ~TerminalBackend() override {
    restore();
    if (ownFiles_) {
      std::fclose(in_);
      std::fclose(out_);
    }
  }

  void printLaunchText(std::string_view cp437Text, bool lineEnd) override {
    if (screenOn_) {
      return;  // stdio and curses must not share the terminal
    }
    printMapped(cp437Text, lineEnd);
  }

  void takeScreen() override;
  void present(const Grid& grid, Position cursor) override;
  KeyCode pollKey() override;
  KeyCode waitKey() override;
  void beep() override;
  void pause(std::chrono::microseconds length) override;
  bool colorCapable() override;
  bool showsGrid() override { return !screenOn_ || fits_; }
  int endSignal() override { return TerminalState::endSignal(); }
  void finishTone() override;
  void restore() override;

  void printAfterEnd(std::string_view cp437Text) override {
    restore();
    printMapped(cp437Text, true);
  }

 private:
  // Bytes sent straight to this backend's terminal, outside curses' drawing (putp would send
  // them to standard output).
  void sendRaw(const char* bytes) {
    std::fputs(bytes, out_);
    std::fflush(out_);
  }
  void printMapped(std::string_view cp437Text, bool lineEnd);
  std::string launchTextEraser() const;

  bool waitFor(bool wantInput, Clock::time_point deadline);
  bool handleFlags();
  KeyCode takeKey();
  InputEvent readInput(bool wait);

  void soundBell();
  void serviceBeeps();

  void layout();
  void redrawAll();
  void drawNotice();
  void drawCell(int row, int column, const Cell& cell);
  short pairFor(const CellStyle& style);
  void placeCursor();

  FILE* in_;
  FILE* out_;
  bool ownFiles_;
  int inFd_;
  int outFd_;
  bool utf8_ = false;
  // Rows the launch text took on the shell's screen, and where its last one stands.
  int launchRows_ = 0;
  int launchColumn_ = 0;
  int launchWidth_ = 0;

  TerminalState state_;

  SCREEN* screen_ = nullptr;
  bool screenOn_ = false;
  bool restored_ = false;
  bool linuxConsole_ = false;
  int colors_ = 0;  // 0: drawn without colour
  short pairs_[16 * 8]{};
  short nextPair_ = 1;

  Grid last_{};  // the model's grid as last presented
  Position lastCursor_{};
  Grid shown_{};  // what stdscr holds
  bool shownValid_ = false;
  bool fits_ = true;
  int rowsNeeded_ = kRows;  // 24 while row 25 is blank
  int rowsShown_ = kRows;
  int originRow_ = 0;
  int originColumn_ = 0;

  ToneQueue tones_{[] { return Clock::now(); }};

  std::deque<InputEvent> pending_;  // read, but beyond the key they were read with
  bool inputReported_ = false;
  int failedReads_ = 0;
};

// ---- Launch phase and end -----------------------------------------------------------------

void TerminalBackend::printMapped(std::string_view cp437Text, bool lineEnd) {
  std::string text;
  for (const char c : cp437Text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (utf8_) {
      text += cp437Utf8(code);
    } else if (const std::string_view letters = cp437Letters(code); !letters.empty()) {
      text += letters;
    } else {
      text += standIn(code).ascii;
    }
    // Every code is one glyph; a full row wraps before the next one.
    if (launchWidth_ > 0 && launchColumn_ == launchWidth_) {
      ++launchRows_;
      launchColumn_ = 0;
    }
    ++launchColumn_;
  }
  if (lineEnd) {
    text += '\n';
    ++launchRows_;
    launchColumn_ = 0;
  }
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

// The sounding tone is not cut short; tones still queued are dropped, so the end never waits
// for more than one tone.
void TerminalBackend::finishTone() {
  if (restored_) {
    return;
  }
  sleepFor(tones_.finish() - Clock::now());
}

void TerminalBackend::restore() {
  if (restored_) {
    return;
  }
  finishTone();
  restored_ = true;
  if (screenOn_) {
    if (linuxConsole_) {
      sendRaw("\033[10]\033[11]");  // the console's own bell pitch and length
    }
    const std::string eraser = launchTextEraser();  // while terminfo is still ours
    endwin();  // also gives back the cursor shape and the normal screen
    delscreen(screen_);
    screen_ = nullptr;
    screenOn_ = false;
    if (!eraser.empty()) {
      std::fwrite(eraser.data(), 1, eraser.size(), out_);
      std::fflush(out_);
    }
  }
  state_.restore();
}

// On a terminal with an alternate screen the shell's screen comes back as it was when the screen
// was taken, launch text included; the program clears its screen at the end, so those lines are
// taken away again: up to their first row, then clear to the end. Empty where terminfo cannot
// say it, or where there is no alternate screen (the program's last screen stays there).
std::string TerminalBackend::launchTextEraser() const {
  if (launchRows_ == 0 && launchColumn_ == 0) {
    return {};
  }
  const std::string toEnd = terminfoBytes("ed");
  if (terminfoBytes("smcup").empty() || terminfoBytes("rmcup").empty() || toEnd.empty()) {
    return {};
  }
  std::string up;
  if (launchRows_ > 0) {
    const std::string manyUp = terminfoBytes("cuu");
    const std::string oneUp = terminfoBytes("cuu1");
    if (!manyUp.empty()) {
      up = tiparm(manyUp.c_str(), launchRows_);
    } else if (!oneUp.empty()) {
      for (int i = 0; i < launchRows_; ++i) {
        up += oneUp;
      }
    } else {
      return {};
    }
  }
  return "\r" + up + toEnd;
}

// ---- Taking the screen --------------------------------------------------------------------

void TerminalBackend::takeScreen() {
  if (screenOn_ || restored_) {
    return;
  }
  // ncurses takes its shell mode from the tty as it finds it, so hand back the launch state.
  state_.giveLaunchSettings();
  // The window's size from the terminal itself: not from exported COLUMNS and LINES, nor from
  // terminfo (which use_env(FALSE) alone would pick).
  use_env(FALSE);
  use_tioctl(TRUE);
  screen_ = newterm(nullptr, out_, in_);
  if (screen_ == nullptr) {
    restore();
    throw TerminalUnusable("cannot use the terminal: unknown terminal type \"" + printableTerm() +
                           "\"");
  }
  set_term(screen_);
  screenOn_ = true;
  if (terminfoString("cup") == nullptr) {
    restore();
    throw TerminalUnusable("cannot use the terminal: \"" + printableTerm() +
                           "\" cannot move the cursor");
  }

  cbreak();
  noecho();
  // Ctrl-S and Ctrl-Q stay keys; ncurses keeps that as the mode to restore after Ctrl-Z.
  state_.stopFlowControl();
  def_prog_mode();
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  timeout(0);  // reading keys never blocks: the waits sleep in ppoll
  // Sequences that terminfo may not name, or that arrive before keypad mode (typed early).
  define_key("\033[5~", KEY_PPAGE);
  define_key("\033[2~", KEY_IC);
  define_key("\033[D", KEY_LEFT);
  define_key("\033OD", KEY_LEFT);
  define_key("\033[C", KEY_RIGHT);
  define_key("\033OC", KEY_RIGHT);

  if (has_colors() && !noColorRequested()) {
    start_color();
    colors_ = std::max(COLORS, 8);
  }
  const char* term = std::getenv("TERM");
  linuxConsole_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  if (linuxConsole_) {
    sendRaw("\033[10;800]\033[11;247]");  // pitch and length of our tone
  }
  state_.takeResizeAndResume();
  layout();
  shownValid_ = false;
  if (!fits_) {
    redrawAll();
  }
}

bool TerminalBackend::colorCapable() {
  if (!screenOn_) {
    return !noColorRequested();  // the terminal's answer needs the screen
  }
  return colors_ > 0;
}

// ---- Drawing ------------------------------------------------------------------------------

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

// ---- Waiting: signals, resizes and beeps --------------------------------------------------

// After a resize or a resume: everything drawn again. True when it was.
bool TerminalBackend::handleFlags() {
  if (!TerminalState::takeRedraw() || !screenOn_) {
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

// Sleeps in the kernel until input is readable (when `wantInput`), `deadline` passes or a signal
// ends the run; sounds due beeps and handles resizes meanwhile. Returns true for input.
bool TerminalBackend::waitFor(bool wantInput, Clock::time_point deadline) {
  for (;;) {
    handleFlags();
    serviceBeeps();
    if (TerminalState::endSignal() != 0) {
      return false;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    auto until = deadline;
    until = std::min(until, tones_.nextDue());
    timespec ts{};
    timespec* limit = nullptr;
    if (until != Clock::time_point::max()) {
      const auto ns = std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count());
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      limit = &ts;
    }
    pollfd input{inFd_, POLLIN, 0};
    const int n = ppoll(wantInput ? &input : nullptr, wantInput ? 1 : 0, limit, state_.waitMask());
    if (n < 0) {
      if (errno != EINTR) {
        TerminalState::hangUp();  // the input cannot be waited on: nothing more will come
      }
      continue;
    }
    if (n > 0) {
      if ((input.revents & (POLLERR | POLLNVAL)) != 0 ||
          (input.revents & (POLLHUP | POLLIN)) == POLLHUP) {
        TerminalState::hangUp();
        continue;
      }
      return true;
    }
  }
}

void TerminalBackend::soundBell() {
  if (screenOn_) {
    ::beep();
  } else {
    std::fputc('\a', out_);
    std::fflush(out_);
  }
}

void TerminalBackend::serviceBeeps() {
  if (tones_.takeDue()) {
    soundBell();
  }
}

void TerminalBackend::beep() {
  if (restored_) {
    return;
  }
  if (tones_.request()) {
    soundBell();
  }  // else the wait loop sounds it when its turn comes
}

void TerminalBackend::pause(std::chrono::microseconds length) {
  // No input is read here: keys typed meanwhile stay queued for later.
  waitFor(false, Clock::now() + length);
}

// ---- Keys ---------------------------------------------------------------------------------

// One event from curses: a key it decoded, a byte it did not, or nothing within the wait (the
// escape delay when `wait`, else none). Events a key left over come first.
InputEvent TerminalBackend::readInput(bool wait) {
  if (!pending_.empty()) {
    const InputEvent event = pending_.front();
    pending_.pop_front();
    return event;
  }
  if (wait) {
    timeout(kEscapeDelayMs);
  }
  const int value = getch();
  if (wait) {
    timeout(0);
  }
  if (value == ERR) {
    return {InputEvent::kNothing, 0};
  }
  if (value > 255) {
    return {InputEvent::kKey, value};
  }
  // UTF-8 is put together by the decoder; in other locales each byte is a character or none.
  if (!utf8_ && value >= 0x80) {
    if (const wint_t character = btowc(value); character != WEOF) {
      return {InputEvent::kCharacter, static_cast<int>(character)};
    }
  }
  return {InputEvent::kByte, value};
}

// Takes what curses has until a key that counts. Returns "" when nothing more is waiting.
KeyCode TerminalBackend::takeKey() {
  const bool reported = inputReported_;
  inputReported_ = false;
  for (bool first = true;; first = false) {
    std::vector<InputEvent> events{readInput(false)};
    if (events.front().kind == InputEvent::kNothing) {
      // Input was reported but nothing can be read: end of file or EIO, the terminal is gone.
      if (first && reported && ++failedReads_ >= kHangUpReads) {
        TerminalState::hangUp();
      }
      return {};
    }
    failedReads_ = 0;
    KeyDecision decision = decodeKeySequence(events, utf8_);
    while (!decision.complete) {
      events.push_back(readInput(decision.waitForMore));
      decision = decodeKeySequence(events, utf8_);
    }
    pending_.insert(pending_.begin(), events.begin() + static_cast<std::ptrdiff_t>(decision.used),
                    events.end());
    if (decision.resized) {
      TerminalState::wantRedraw();
      handleFlags();
    }
    // While the window is too small to show the grid, a key would act unseen (Ins would mark a
    // reading nobody saw): such keys are dropped. Esc is the notice's way out.
    if (!decision.key.empty() && (fits_ || decision.key == "\x1b")) {
      return decision.key;
    }
  }
}

KeyCode TerminalBackend::pollKey() {
  if (!screenOn_) {
    return {};
  }
  // Let held-back signals in, so an interrupt is seen even by a program that only polls.
  state_.letSignalsIn();
  handleFlags();
  serviceBeeps();
  if (TerminalState::endSignal() != 0) {
    return {};
  }
  return takeKey();
}

KeyCode TerminalBackend::waitKey() {
  if (!screenOn_) {
    return {};
  }
  for (;;) {
    if (TerminalState::endSignal() != 0) {
      return {};
    }
    KeyCode key = takeKey();
    if (!key.empty()) {
      return key;
    }
    inputReported_ = waitFor(true, Clock::time_point::max());
  }
}

}  // namespace

std::unique_ptr<ConsoleBackend> makeTerminalBackend() {
  return std::make_unique<TerminalBackend>(stdin, stdout, false);
}

std::unique_ptr<ConsoleBackend> makeTerminalBackend(int inputFd, int outputFd) {
  // Each stream owns its duplicate once opened; a half-made pair is released before the throw.
  const auto openStream = [](int fd, const char* mode) -> FILE* {
    const int copy = dup(fd);
    if (copy < 0) {
      return nullptr;
    }
    FILE* stream = fdopen(copy, mode);
    if (stream == nullptr) {
      close(copy);
    }
    return stream;
  };
  UniqueFile in(openStream(inputFd, "r"));
  UniqueFile out(openStream(outputFd, "w"));
  if (!in || !out) {
    throw TerminalUnusable("cannot use the terminal: its descriptors cannot be opened");
  }
  return std::make_unique<TerminalBackend>(in.release(), out.release(), true);
}

}  // namespace platform
