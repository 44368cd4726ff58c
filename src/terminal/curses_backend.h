// The console on a real terminal, shared by the files that make it up: taking and giving back
// the terminal (curses_backend.cpp), the start-up text (curses_launch.cpp), drawing
// (curses_drawing.cpp), keys and waits (curses_keys.cpp) and tones (curses_tones.cpp). Only
// these files use curses; this header names none of its types, so it need not include it.
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_backend.h"
#include "terminal/terminal_mapping.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminal_state.h"
#include "terminal/tone_queue.h"

struct screen;  // curses' SCREEN

namespace terminal {

using platform::Cell;
using platform::ConsoleBackend;
using platform::Grid;
using platform::kColumns;
using platform::KeyCode;
using platform::kRows;
using platform::Position;

using Clock = std::chrono::steady_clock;

constexpr int kEscapeDelayMs = 25;
// Below this width the size notice would be cut to nothing useful, so nothing is shown (and
// curses is not asked to update a window this narrow at all).
constexpr int kNarrowestNotice = 16;
// Consecutive reads that fail although input was reported: the terminal is gone.
constexpr int kHangUpReads = 3;

// A terminfo string capability as bytes to send straight to the terminal, without the padding
// ("$<5>") that only tputs understands; empty where the terminal has no such capability.
std::string terminfoBytes(const char* name);

// The backend's own work, from a call's start to its end: the signals wait meanwhile (see
// terminal_signals.h), so curses is never interrupted by a handler that ends the process.
class Held {
 public:
  Held() { holdSignals(); }
  ~Held() { releaseSignals(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

class TerminalBackend final : public ConsoleBackend {
 public:
  // Takes the terminal's state, so echo and line editing go off at once; `ownFiles`: the streams
  // close with it.
  TerminalBackend(FILE* in, FILE* out, bool ownFiles);
  // It has the terminal's state and perhaps owns its streams: one of it at a time.
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  ~TerminalBackend() override;

  void printLaunchText(std::string_view cp437Text, bool lineEnd) override {
    const Held held;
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
  int endSignal() override { return terminal::endSignal(); }
  void finishTone() override;
  void restore() override;

  void printAfterEnd(std::string_view cp437Text) override {
    const Held held;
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
  // Start-up text and its clean-up at the end (curses_launch.cpp).
  void printMapped(std::string_view cp437Text, bool lineEnd);
  std::string launchTextEraser() const;
  // What restore sends, prepared for an end from a signal handler (curses_backend.cpp).
  std::string screenRestoreBytes() const;

  // Waits and keys (curses_keys.cpp).
  bool waitFor(bool wantInput, Clock::time_point deadline);
  KeyCode takeKey();
  InputEvent readInput(bool wait);

  // Tones (curses_tones.cpp).
  void soundBell();
  void serviceBeeps();

  // Drawing (curses_drawing.cpp).
  bool handleFlags();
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

  ::screen* screen_ = nullptr;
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

}  // namespace terminal
