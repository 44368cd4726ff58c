#include "terminal/terminal_signals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <iterator>

namespace terminal {

namespace {

// Set by the handlers; the wait loop acts on them.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gRedraw = 0;
// Holds of the backend's own work: while there is one, an ending signal only raises its flag.
volatile std::sig_atomic_t gHolds = 1;
// Between catchSignals and stopCatchingSignals.
bool gCaught = false;
GiveBack gGiveBack = nullptr;

// The mask at launch, the signals held back, and the mask the waits let them in with.
sigset_t gSavedMask{};
sigset_t gHeldSet{};
sigset_t gWaitMask{};

// The dispositions at launch, by signal number, and which of them ours replaced.
struct sigaction gLaunchActions[NSIG];
bool gReplaced[NSIG];

// A stack for the handlers, so that a crash from a stack overflow still gives the terminal back.
alignas(16) char gHandlerStack[128 * 1024];
bool gInstalledStack = false;
stack_t gSavedStack{};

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

extern "C" void onEndSignal(int signal) {
  if (gHolds != 0) {
    if (gEndSignal == 0) {
      gEndSignal = signal;
    }
    return;
  }
  gGiveBack();
  _exit(128 + signal);
}

extern "C" void onCrashSignal(int signal, siginfo_t* info, void*) {
  gGiveBack();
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

// Held from the first change on, so nothing ends the run between it and the handlers; outside
// the backend and in its waits every one of them is let in.
void holdFromNowOn() {
  sigemptyset(&gHeldSet);
  forEachEndSignal([](int s) { sigaddset(&gHeldSet, s); });
  for (const int s : kScreenSignals) {
    sigaddset(&gHeldSet, s);
  }
  sigprocmask(SIG_BLOCK, &gHeldSet, &gSavedMask);
  gWaitMask = gSavedMask;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&gHeldSet, s) == 1) {
      sigdelset(&gWaitMask, s);
    }
  }
}

void installHandlers() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = gHandlerStack;
    ours.ss_size = sizeof gHandlerStack;
    gInstalledStack = sigaltstack(&ours, &gSavedStack) == 0;
  }

  sigset_t blocked = gHeldSet;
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
}

}  // namespace

void catchSignals(GiveBack giveBack) {
  gEndSignal = 0;
  gRedraw = 0;
  gHolds = 1;
  gGiveBack = giveBack;
  gCaught = true;
  std::fill(std::begin(gReplaced), std::end(gReplaced), false);
  holdFromNowOn();
  installHandlers();
}

void stopCatchingSignals(GiveBack giveBack) {
  if (!gCaught) {
    return;
  }
  gCaught = false;
  // From here a signal only raises its flag: the terminal is being given back anyway.
  gHolds = 1;
  giveBack();
  // Let a signal still held back reach our handler rather than the restored default.
  letSignalsIn();
  for (int s = 1; s < NSIG; ++s) {
    if (gReplaced[s]) {
      sigaction(s, &gLaunchActions[s], nullptr);
      gReplaced[s] = false;
    }
  }
  if (gInstalledStack) {
    sigaltstack(&gSavedStack, nullptr);
    gInstalledStack = false;
  }
  sigprocmask(SIG_SETMASK, &gSavedMask, nullptr);
}

void holdSignals() {
  if (!gCaught) {
    return;
  }
  gHolds = gHolds + 1;
  if (gHolds == 1) {
    sigprocmask(SIG_BLOCK, &gHeldSet, nullptr);
  }
}

void releaseSignals() {
  if (!gCaught || gHolds == 0) {
    return;
  }
  gHolds = gHolds - 1;
  if (gHolds == 0) {
    // Whatever came meanwhile is let in now, and ends the process at once.
    sigprocmask(SIG_SETMASK, &gWaitMask, nullptr);
  }
}

// Both redraw from the grid without reading keys. Ctrl-Z stays with curses, which suspends and
// repaints; the resume flag repaints once more, with the size the window has now.
void takeResizeAndResume() {
  const struct sigaction action = actionWith(onResizeOrResume, gHeldSet);
  sigaction(SIGWINCH, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
  gRedraw = 0;
}

const sigset_t* signalWaitMask() {
  return &gWaitMask;
}

void letSignalsIn() {
  const timespec zero{0, 0};
  ppoll(nullptr, 0, &zero, &gWaitMask);
}

int endSignal() {
  return gEndSignal;
}

void hangUp() {
  if (gEndSignal == 0) {
    gEndSignal = SIGHUP;
  }
}

bool takeRedraw() {
  if (gRedraw == 0) {
    return false;
  }
  gRedraw = 0;
  return true;
}

void wantRedraw() {
  gRedraw = 1;
}

}  // namespace terminal
