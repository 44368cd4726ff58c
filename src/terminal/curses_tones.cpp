// Tones: one at a time, spaced by the tone queue, sounded from the waits.
#include <curses.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "terminal/curses_backend.h"

namespace terminal {

namespace {

void sleepFor(Clock::duration length) {
  if (length <= Clock::duration::zero()) {
    return;
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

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
  const Held held;
  if (restored_) {
    return;
  }
  if (tones_.request()) {
    soundBell();
  }  // else the wait loop sounds it when its turn comes
}

void TerminalBackend::pause(std::chrono::microseconds length) {
  const Held held;
  // No input is read here: keys typed meanwhile stay queued for later.
  waitFor(false, Clock::now() + length);
}

// The sounding tone is not cut short; tones still queued are dropped, so the end never waits
// for more than one tone.
void TerminalBackend::finishTone() {
  const Held held;
  if (restored_) {
    return;
  }
  sleepFor(tones_.finish() - Clock::now());
}

}  // namespace terminal
