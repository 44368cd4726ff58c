#include "terminal/terminal_state.h"

#include <poll.h>

#include <csignal>
#include <ctime>
#include <iterator>
#include <utility>

namespace terminal {

namespace {

// Handlers only raise flags; the wait loop acts on them.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gRedraw = 0;

extern "C" void onEndSignal(int signal) {
  if (gEndSignal == 0) {
    gEndSignal = signal;
  }
}
extern "C" void onResizeOrResume(int) {
  gRedraw = 1;
}

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals held back outside the waits, so none slips in between a check and a sleep.
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP};

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait must end at once
  sigaction(signal, &action, nullptr);
}

}  // namespace

TerminalState::TerminalState(int inputFd) : inputFd_(inputFd) {
  static_assert(std::size(kHeldSignals) == kHeldCount);
  gEndSignal = 0;
  gRedraw = 0;
  // Keys typed during the title stay queued, unshown; TCSANOW keeps what is already typed.
  if (tcgetattr(inputFd_, &launch_) == 0) {
    haveTermios_ = true;
    termios quiet = launch_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    quiet.c_iflag &= ~static_cast<tcflag_t>(IXON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(inputFd_, TCSANOW, &quiet);
  }
  // From now on the tty is changed, so an interrupt must take the normal way out.
  sigset_t held;
  sigemptyset(&held);
  for (const int s : kHeldSignals) {
    sigaddset(&held, s);
  }
  sigprocmask(SIG_BLOCK, &held, &savedMask_);
  // The waits let every signal in; ppoll swaps the mask atomically.
  waitMask_ = savedMask_;
  for (const int s : kHeldSignals) {
    sigdelset(&waitMask_, s);
  }
  // Dispositions as at launch, so that restore undoes curses' handlers as well as ours.
  for (std::size_t i = 0; i < kHeldCount; ++i) {
    savedAction_[i] = sigaction(kHeldSignals[i], nullptr, &savedActions_[i]) == 0;
  }
  for (const int s : kEndSignals) {
    install(s, onEndSignal);
  }
}

void TerminalState::giveLaunchSettings() {
  if (haveTermios_) {
    tcsetattr(inputFd_, TCSANOW, &launch_);
  }
}

// Ctrl-S and Ctrl-Q are keys like any other while the program runs, so they cannot freeze the
// screen.
void TerminalState::stopFlowControl() {
  termios mode{};
  if (tcgetattr(inputFd_, &mode) != 0) {
    return;
  }
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(inputFd_, TCSANOW, &mode);
}

// Both redraw from the grid without reading keys. Ctrl-Z stays with curses, which suspends and
// repaints; the resume flag repaints once more, with the size the window has now.
void TerminalState::takeResizeAndResume() {
  install(SIGWINCH, onResizeOrResume);
  install(SIGCONT, onResizeOrResume);
  gRedraw = 0;
}

void TerminalState::letSignalsIn() {
  const timespec zero{0, 0};
  ppoll(nullptr, 0, &zero, &waitMask_);
}

void TerminalState::restore() {
  if (restored_) {
    return;
  }
  restored_ = true;
  if (haveTermios_) {
    tcsetattr(inputFd_, TCSADRAIN, &launch_);
  }
  // Let a signal still held back reach our handler rather than the restored default.
  letSignalsIn();
  for (std::size_t i = 0; i < kHeldCount; ++i) {
    if (savedAction_[i]) {
      sigaction(kHeldSignals[i], &savedActions_[i], nullptr);
    }
  }
  sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

int TerminalState::endSignal() {
  return gEndSignal;
}

void TerminalState::hangUp() {
  if (gEndSignal == 0) {
    gEndSignal = SIGHUP;
  }
}

bool TerminalState::takeRedraw() {
  if (gRedraw == 0) {
    return false;
  }
  gRedraw = 0;
  return true;
}

void TerminalState::wantRedraw() {
  gRedraw = 1;
}

}  // namespace terminal
