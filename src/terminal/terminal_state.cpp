#include "terminal/terminal_state.h"

#include <termios.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform/full_io.h"
#include "terminal/terminal_signals.h"

namespace terminal {

namespace {

// The terminal as at launch, and what a handler needs to give it back, prepared while nothing is
// in a hurry.
int gInputFd = -1;
termios gLaunch{};
volatile std::sig_atomic_t gHaveLaunch = 0;
int gOutputFd = -1;
char gScreenRestore[1024];
volatile std::sig_atomic_t gScreenRestoreLength = 0;
volatile std::sig_atomic_t gGivenBack = 0;

// Async-signal-safe: the prepared bytes and the launch settings, once.
void giveBackFromHandler() {
  if (gGivenBack != 0) {
    return;
  }
  gGivenBack = 1;
  // Whole, on through short writes and interruptions; a terminal that is gone ends it.
  platform::writeAll(gOutputFd, gScreenRestore, static_cast<std::size_t>(gScreenRestoreLength));
  giveLaunchSettings();  // tcsetattr alone: async-signal-safe too
}

// The normal end: no screen bytes (the backend has given the screen back itself), and the
// settings once what was written has been sent.
void giveBackAtTheEnd() {
  gScreenRestoreLength = 0;
  if (gHaveLaunch != 0) {
    tcsetattr(gInputFd, TCSADRAIN, &gLaunch);
  }
  gHaveLaunch = 0;
}

}  // namespace

void takeTerminalState(int inputFd) {
  gGivenBack = 0;
  gScreenRestoreLength = 0;
  gInputFd = inputFd;
  gHaveLaunch = tcgetattr(inputFd, &gLaunch) == 0 ? 1 : 0;
  catchSignals(giveBackFromHandler);
  // Keys typed during the title stay queued, unshown; TCSANOW keeps what is already typed.
  if (gHaveLaunch != 0) {
    termios quiet = gLaunch;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    quiet.c_iflag &= ~static_cast<tcflag_t>(IXON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(inputFd, TCSANOW, &quiet);
  }
}

void restoreTerminalState() {
  stopCatchingSignals(giveBackAtTheEnd);
}

void setScreenRestore(std::string_view bytes, int outputFd) {
  gScreenRestoreLength = 0;
  const std::size_t length = std::min(bytes.size(), sizeof gScreenRestore);
  if (length > 0) {
    std::memcpy(gScreenRestore, bytes.data(), length);
  }
  gOutputFd = outputFd;
  gScreenRestoreLength = static_cast<std::sig_atomic_t>(length);
}

void giveLaunchSettings() {
  if (gHaveLaunch != 0) {
    tcsetattr(gInputFd, TCSANOW, &gLaunch);
  }
}

// Ctrl-S and Ctrl-Q are keys like any other while the program runs, so they cannot freeze the
// screen.
void stopFlowControl() {
  termios mode{};
  if (tcgetattr(gInputFd, &mode) != 0) {
    return;
  }
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(gInputFd, TCSANOW, &mode);
}

}  // namespace terminal
