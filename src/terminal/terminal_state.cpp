#include "terminal/terminal_state.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace terminal {

namespace {

// Set by the handlers; the wait loop acts on them.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gRedraw = 0;
// Inside the backend's own work: an ending signal only raises its flag.
volatile std::sig_atomic_t gHeld = 1;

// What a handler needs to give the terminal back, prepared while nothing is in a hurry.
int gInputFd = -1;
termios gLaunch{};
volatile std::sig_atomic_t gHaveLaunch = 0;
int gOutputFd = -1;
char gScreenRestore[1024];
volatile std::sig_atomic_t gScreenRestoreLength = 0;
volatile std::sig_atomic_t gGivenBack = 0;

// The dispositions at launch, by signal number, and which of them ours replaced.
struct sigaction gLaunchActions[NSIG];
bool gReplaced[NSIG];

// A stack for the handlers, so that a crash from a stack overflow still gives the terminal back.
alignas(16) char gHandlerStack[128 * 1024];

constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Every other signal whose default ends the process, but SIGKILL, which cannot be caught; the
// real-time signals come on top (their range is known only at run time).
constexpr int kEndSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGPIPE,
    SIGALRM,   SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Signals the screen needs: held back with the ending ones, so curses is never entered twice.
constexpr int kScreenSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

template <typename Each>
void forEachEndSignal(Each each) {
  for (const int s : kEndSignals) {
    each(s);
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    each(s);
  }
}

// Async-signal-safe: the prepared bytes and the launch settings, once.
void giveBackFromHandler() {
  if (gGivenBack != 0) {
    return;
  }
  gGivenBack = 1;
  const std::sig_atomic_t length = gScreenRestoreLength;
  for (std::sig_atomic_t done = 0; done < length;) {
    const ssize_t n =
        write(gOutputFd, gScreenRestore + done, static_cast<std::size_t>(length - done));
    if (n > 0) {
      done += static_cast<std::sig_atomic_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal is gone: nothing more to give back there
    }
  }
  if (gHaveLaunch != 0) {
    tcsetattr(gInputFd, TCSANOW, &gLaunch);
  }
}

extern "C" void onEndSignal(int signal) {
  if (gHeld != 0) {
    if (gEndSignal == 0) {
      gEndSignal = signal;
    }
    return;
  }
  giveBackFromHandler();
  _exit(128 + signal);
}

extern "C" void onCrashSignal(int signal, siginfo_t* info, void*) {
  giveBackFromHandler();
  sigaction(signal, &gLaunchActions[signal], nullptr);
  // A fault of an instruction comes again when the handler returns and the instruction is
  // retried; a signal that was sent, or a trap (which the retry would not repeat), is raised
  // again. Either way it now ends the process as it would have.
  const bool fault = info != nullptr && info->si_code > 0 && signal != SIGTRAP && signal != SIGSYS;
  if (!fault) {
    raise(signal);
  }
}

extern "C" void onResizeOrResume(int) {
  gRedraw = 1;
}

// Replaces the disposition of `signal` with `action`, keeping the launch one. An ignored signal
// cannot end the process, so it stays ignored. A handler already there (a sanitizer's or a
// fuzzing engine's, within this process; a program started anew has none) stays too, unless
// `beforeHandler`: ours then runs first and hands the signal on to it.
void replace(int signal, struct sigaction action, bool beforeHandler) {
  struct sigaction& launch = gLaunchActions[signal];
  if (sigaction(signal, nullptr, &launch) != 0) {
    return;
  }
  const bool hasHandler = (launch.sa_flags & SA_SIGINFO) != 0 || launch.sa_handler != SIG_DFL;
  if ((launch.sa_flags & SA_SIGINFO) == 0 && launch.sa_handler == SIG_IGN) {
    return;
  }
  if (hasHandler && !beforeHandler) {
    return;
  }
  gReplaced[signal] = sigaction(signal, &action, nullptr) == 0;
}

// No SA_RESTART: a wait must end at once. While one handler runs, the other signals we catch
// wait for it.
struct sigaction actionWith(void (*handler)(int), const sigset_t& blocked) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = blocked;
  action.sa_flags = SA_ONSTACK;
  return action;
}

bool installedStack = false;
stack_t savedStack{};

}  // namespace

TerminalState::TerminalState(int inputFd) : inputFd_(inputFd) {
  gEndSignal = 0;
  gRedraw = 0;
  gHeld = 1;
  gGivenBack = 0;
  gScreenRestoreLength = 0;
  gHaveLaunch = 0;
  std::fill(std::begin(gReplaced), std::end(gReplaced), false);

  sigemptyset(&heldSet_);
  forEachEndSignal([this](int s) { sigaddset(&heldSet_, s); });
  for (const int s : kScreenSignals) {
    sigaddset(&heldSet_, s);
  }
  // Held from the first change on, so nothing ends the run between it and the handlers.
  sigprocmask(SIG_BLOCK, &heldSet_, &savedMask_);
  // Outside the backend and in its waits every one of them is let in.
  waitMask_ = savedMask_;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&heldSet_, s) == 1) {
      sigdelset(&waitMask_, s);
    }
  }

  if (tcgetattr(inputFd_, &launch_) == 0) {
    haveTermios_ = true;
    gInputFd = inputFd_;
    gLaunch = launch_;
    gHaveLaunch = 1;
  }

  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = gHandlerStack;
    ours.ss_size = sizeof gHandlerStack;
    installedStack = sigaltstack(&ours, &savedStack) == 0;
  }

  sigset_t blocked = heldSet_;
  for (const int s : kCrashSignals) {
    sigaddset(&blocked, s);
  }
  forEachEndSignal([&blocked](int s) { replace(s, actionWith(onEndSignal, blocked), false); });
  for (const int s : kCrashSignals) {
    struct sigaction action = actionWith(nullptr, blocked);
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    replace(s, action, true);
  }
  // Curses installs its own for these; the launch ones come back at the end.
  for (const int s : kScreenSignals) {
    gReplaced[s] = sigaction(s, nullptr, &gLaunchActions[s]) == 0;
  }

  // Keys typed during the title stay queued, unshown; TCSANOW keeps what is already typed.
  if (haveTermios_) {
    termios quiet = launch_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    quiet.c_iflag &= ~static_cast<tcflag_t>(IXON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(inputFd_, TCSANOW, &quiet);
  }
}

void TerminalState::hold() {
  if (restored_ || holds_++ > 0) {
    return;
  }
  gHeld = 1;
  sigprocmask(SIG_BLOCK, &heldSet_, nullptr);
}

void TerminalState::release() {
  if (restored_ || holds_ == 0 || --holds_ > 0) {
    return;
  }
  // Whatever came meanwhile is let in now, and ends the process at once.
  gHeld = 0;
  sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
}

void TerminalState::setScreenRestore(std::string_view bytes, int outputFd) {
  gScreenRestoreLength = 0;
  const std::size_t length = std::min(bytes.size(), sizeof gScreenRestore);
  if (length > 0) {
    std::memcpy(gScreenRestore, bytes.data(), length);
  }
  gOutputFd = outputFd;
  gScreenRestoreLength = static_cast<std::sig_atomic_t>(length);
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
  const struct sigaction action = actionWith(onResizeOrResume, heldSet_);
  sigaction(SIGWINCH, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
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
  // From here a signal only raises its flag: the terminal is being given back anyway.
  gHeld = 1;
  gScreenRestoreLength = 0;
  if (haveTermios_) {
    tcsetattr(inputFd_, TCSADRAIN, &launch_);
  }
  gHaveLaunch = 0;
  // Let a signal still held back reach our handler rather than the restored default.
  letSignalsIn();
  for (int s = 1; s < NSIG; ++s) {
    if (gReplaced[s]) {
      sigaction(s, &gLaunchActions[s], nullptr);
      gReplaced[s] = false;
    }
  }
  if (installedStack) {
    sigaltstack(&savedStack, nullptr);
    installedStack = false;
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
