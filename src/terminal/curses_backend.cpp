// The console on a real terminal: taking it, giving it back, and the backend's making. This is,
// with the other curses_*.cpp files, the program's only use of curses: the grid, the cursor and
// the keys of the Console model are mapped onto ncursesw there and nowhere else.
#include "terminal/curses_backend.h"

#include <curses.h>
#include <langinfo.h>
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
#include <string>

#include "platform/file_handles.h"

namespace terminal {

using platform::UniqueFile;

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

}  // namespace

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

TerminalBackend::TerminalBackend(FILE* in, FILE* out, bool ownFiles)
    : in_(in), out_(out), ownFiles_(ownFiles), inFd_(fileno(in)), outFd_(fileno(out)) {
  takeTerminalState(inFd_);
  // Wide characters need the user's character type; numbers keep the C format.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0) {
    launchWidth_ = size.ws_col;
  }
  releaseSignals();  // the program's own work begins
}

TerminalBackend::~TerminalBackend() {
  restore();
  if (ownFiles_) {
    std::fclose(in_);
    std::fclose(out_);
  }
}

void TerminalBackend::restore() {
  const Held held;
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
    setScreenRestore({}, outFd_);
    delscreen(screen_);
    screen_ = nullptr;
    screenOn_ = false;
    if (!eraser.empty()) {
      std::fwrite(eraser.data(), 1, eraser.size(), out_);
      std::fflush(out_);
    }
  }
  restoreTerminalState();
}

// What endwin and restore send, for an end from a signal handler, which may not ask curses or
// terminfo: the console's own bell, attributes and colours off, the cursor shown, the keypad
// back in its normal mode, the shell's screen back (or, without an alternate screen, a blank
// one, as the program leaves it at every end) and the launch text taken away.
std::string TerminalBackend::screenRestoreBytes() const {
  std::string bytes = linuxConsole_ ? "\033[10]\033[11]" : "";
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx"}) {
    bytes += terminfoBytes(name);
  }
  const std::string normalScreen = terminfoBytes("rmcup");
  bytes += normalScreen.empty() ? terminfoBytes("clear") : normalScreen;
  return bytes + launchTextEraser();
}

void TerminalBackend::takeScreen() {
  const Held held;
  if (screenOn_ || restored_) {
    return;
  }
  // ncurses takes its shell mode from the tty as it finds it, so hand back the launch state.
  giveLaunchSettings();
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
  const char* term = std::getenv("TERM");
  linuxConsole_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  setScreenRestore(screenRestoreBytes(), outFd_);
  if (terminfoString("cup") == nullptr) {
    restore();
    throw TerminalUnusable("cannot use the terminal: \"" + printableTerm() +
                           "\" cannot move the cursor");
  }

  cbreak();
  noecho();
  // Ctrl-S and Ctrl-Q stay keys; ncurses keeps that as the mode to restore after Ctrl-Z.
  stopFlowControl();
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
  if (linuxConsole_) {
    sendRaw("\033[10;800]\033[11;247]");  // pitch and length of our tone
  }
  takeResizeAndResume();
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

}  // namespace terminal
