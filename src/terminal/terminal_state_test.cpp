#include "terminal/terminal_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "terminal/terminal_signals.h"

namespace terminal {
namespace {

// A pseudo-terminal pair: the state is taken on its terminal end, as on a real one. The signals
// are tested through the state, which catches them.
class TerminalStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    ASSERT_EQ(tcgetattr(terminal_, &launch_), 0);
    ASSERT_NE(launch_.c_iflag & IXON, 0u) << "a new terminal has flow control";
  }
  void TearDown() override {
    close(terminal_);
    close(master_);
  }

  termios now() const {
    termios mode{};
    tcgetattr(terminal_, &mode);
    return mode;
  }
  static void (*handlerOf(int signal))(int) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
  }
  static bool blocked(int signal) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
  }

  // Runs `act` in a child process on a state of this terminal whose screen is "taken" (the
  // bytes that give it back are "<back>"), with the dispositions a program started from a shell
  // has. Returns the child's wait status; a child that `act` does not end exits with 0.
  int inChild(const std::function<void()>& act) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (const int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGUSR1, SIGTERM}) {
        std::signal(s, SIG_DFL);
      }
      takeTerminalState(terminal_);
      setScreenRestore("<back>", terminal_);
      releaseSignals();
      act();
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
  }
  // What the terminal has been sent and not yet read.
  std::string sent() {
    std::string out;
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char buffer[256];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    fcntl(master_, F_SETFL, flags);
    return out;
  }

  int master_ = -1;
  int terminal_ = -1;
  termios launch_{};
};

// While it is taken: no echo, no line editing, no flow control (Ctrl-S is a key), the ending
// signals held back and only flagged. Afterwards everything is as it was, whichever way it ends.
TEST_F(TerminalStateTest, ChangesTheTerminalAndSignalsAndGivesThemBack) {
  const auto launchTerm = handlerOf(SIGTERM);
  takeTerminalState(terminal_);
  const termios quiet = now();
  EXPECT_EQ(quiet.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(quiet.c_iflag & IXON, 0u);
  EXPECT_TRUE(blocked(SIGTERM));
  EXPECT_TRUE(blocked(SIGWINCH));
  EXPECT_NE(handlerOf(SIGTERM), launchTerm);

  // Curses would set its own mode from the launch settings; flow control goes again after.
  giveLaunchSettings();
  EXPECT_NE(now().c_iflag & IXON, 0u);
  stopFlowControl();
  EXPECT_EQ(now().c_iflag & IXON, 0u);
  restoreTerminalState();
  const termios after = now();
  EXPECT_EQ(after.c_lflag, launch_.c_lflag);
  EXPECT_EQ(after.c_iflag, launch_.c_iflag);
  EXPECT_FALSE(blocked(SIGTERM));
  EXPECT_EQ(handlerOf(SIGTERM), launchTerm);

  // The first restore gives the terminal back; a later one leaves it alone.
  termios changed = launch_;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  takeTerminalState(terminal_);
  restoreTerminalState();
  tcsetattr(terminal_, TCSANOW, &changed);
  restoreTerminalState();
  EXPECT_EQ(now().c_lflag, changed.c_lflag) << "restored a second time";
}

// A signal held back outside the waits is flagged once let in; resize and resume ask for one
// redraw each time.
TEST_F(TerminalStateTest, SignalsOnlyRaiseFlags) {
  takeTerminalState(terminal_);
  EXPECT_EQ(endSignal(), 0);
  std::raise(SIGTERM);
  EXPECT_EQ(endSignal(), 0) << "held back until a wait";
  letSignalsIn();
  EXPECT_EQ(endSignal(), SIGTERM);
  hangUp();
  EXPECT_EQ(endSignal(), SIGTERM) << "the first reason stays";

  takeResizeAndResume();
  EXPECT_FALSE(takeRedraw());
  std::raise(SIGWINCH);
  letSignalsIn();
  EXPECT_TRUE(takeRedraw());
  EXPECT_FALSE(takeRedraw());
  restoreTerminalState();

  takeTerminalState(terminal_);
  EXPECT_EQ(endSignal(), 0) << "a new state starts without flags";
  hangUp();
  EXPECT_EQ(endSignal(), SIGHUP);
  restoreTerminalState();
}

// Outside the backend's own work an ending signal ends the process at once with 128 + its
// number; inside, it waits until the work is done. A crash signal ends it by the signal itself,
// whether sent or a real fault. Every way, the screen and the settings are given back first.
TEST_F(TerminalStateTest, EndingAndCrashSignalsGiveTheTerminalBackFirst) {
  const int terminal = terminal_;
  const struct {
    const char* name;
    std::function<void()> act;
    int exitStatus;  // -1: ended by a signal
    int signal;
    std::string sent;  // all the terminal is sent
  } cases[] = {
      {"ending signal in the program's work", [] { std::raise(SIGUSR1); }, 138, 0, "<back>"},
      {"ending signal while held: the work is done first",
       [terminal] {
         holdSignals();
         std::raise(SIGTERM);
         if (endSignal() == 0 && write(terminal, "<work>", 6) == 6) {
           releaseSignals();
         }
       },
       143, 0, "<work><back>"},
      {"crash signal sent", [] { std::raise(SIGABRT); }, -1, SIGABRT, "<back>"},
      {"crash signal sent while held",
       [] {
         holdSignals();
         std::raise(SIGBUS);
       },
       -1, SIGBUS, "<back>"},
      {"a real fault",
       [] {
         volatile int* const nowhere = reinterpret_cast<volatile int*>(16);
         *nowhere = 1;
       },
       -1, SIGSEGV, "<back>"},
  };
  for (const auto& c : cases) {
    sent();
    const int status = inChild(c.act);
    if (c.exitStatus >= 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitStatus)
          << c.name << ": wait status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
          << c.name << ": wait status " << status;
    }
    EXPECT_EQ(sent(), c.sent) << c.name;
    const termios after = now();
    EXPECT_EQ(after.c_lflag, launch_.c_lflag) << c.name;
    EXPECT_EQ(after.c_iflag, launch_.c_iflag) << c.name;
  }
}

extern "C" void launchHandler(int) {}

// A signal ignored at launch cannot end the process, and stays ignored; an ending signal that
// already has a handler in the process keeps it.
TEST_F(TerminalStateTest, IgnoredAndHandledSignalsKeepTheirDisposition) {
  const auto launchPipe = std::signal(SIGPIPE, SIG_IGN);
  const auto launchAlarm = std::signal(SIGALRM, launchHandler);
  takeTerminalState(terminal_);
  EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGALRM), launchHandler);
  EXPECT_NE(handlerOf(SIGUSR2), SIG_DFL);
  restoreTerminalState();
  EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGUSR2), SIG_DFL);
  std::signal(SIGPIPE, launchPipe);
  std::signal(SIGALRM, launchAlarm);
}

int gReportFd = -1;
extern "C" void reportingCrashHandler(int) {
  if (write(gReportFd, "<report>", 8) == 8) {
    _exit(7);
  }
  _exit(8);
}

// A crash handler the process had before (a sanitizer's report) still gets the crash, once the
// terminal is given back.
TEST_F(TerminalStateTest, CrashGoesOnToTheHandlerThereBefore) {
  sent();
  const pid_t pid = fork();
  if (pid == 0) {
    gReportFd = terminal_;
    std::signal(SIGFPE, reportingCrashHandler);
    takeTerminalState(terminal_);
    setScreenRestore("<back>", terminal_);
    releaseSignals();
    std::raise(SIGFPE);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "wait status " << status;
  EXPECT_EQ(sent(), "<back><report>");
}

}  // namespace
}  // namespace terminal
