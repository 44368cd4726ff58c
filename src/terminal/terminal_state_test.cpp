#include "terminal/terminal_state.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace terminal {
namespace {

// A pseudo-terminal pair: the state is taken on its terminal end, as on a real one.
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

  int master_ = -1;
  int terminal_ = -1;
  termios launch_{};
};

// While it lives: no echo, no line editing, no flow control (Ctrl-S is a key), the ending
// signals held back and only flagged. Afterwards everything is as it was, whichever way it ends.
TEST_F(TerminalStateTest, ChangesTheTerminalAndSignalsAndGivesThemBack) {
  const auto launchTerm = handlerOf(SIGTERM);
  {
    TerminalState state(terminal_);
    const termios quiet = now();
    EXPECT_EQ(quiet.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(quiet.c_iflag & IXON, 0u);
    EXPECT_TRUE(blocked(SIGTERM));
    EXPECT_TRUE(blocked(SIGWINCH));
    EXPECT_NE(handlerOf(SIGTERM), launchTerm);

    // Curses would set its own mode from the launch settings; flow control goes again after.
    state.giveLaunchSettings();
    EXPECT_NE(now().c_iflag & IXON, 0u);
    state.stopFlowControl();
    EXPECT_EQ(now().c_iflag & IXON, 0u);
  }  // the destructor restores
  const termios after = now();
  EXPECT_EQ(after.c_lflag, launch_.c_lflag);
  EXPECT_EQ(after.c_iflag, launch_.c_iflag);
  EXPECT_FALSE(blocked(SIGTERM));
  EXPECT_EQ(handlerOf(SIGTERM), launchTerm);

  // An explicit restore comes first; the destructor then leaves the terminal alone.
  termios changed = launch_;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  {
    TerminalState again(terminal_);
    again.restore();
    tcsetattr(terminal_, TCSANOW, &changed);
  }
  EXPECT_EQ(now().c_lflag, changed.c_lflag) << "restored a second time";
}

// A signal held back outside the waits is flagged once let in; resize and resume ask for one
// redraw each time.
TEST_F(TerminalStateTest, SignalsOnlyRaiseFlags) {
  TerminalState state(terminal_);
  EXPECT_EQ(TerminalState::endSignal(), 0);
  std::raise(SIGTERM);
  EXPECT_EQ(TerminalState::endSignal(), 0) << "held back until a wait";
  state.letSignalsIn();
  EXPECT_EQ(TerminalState::endSignal(), SIGTERM);
  TerminalState::hangUp();
  EXPECT_EQ(TerminalState::endSignal(), SIGTERM) << "the first reason stays";

  state.takeResizeAndResume();
  EXPECT_FALSE(TerminalState::takeRedraw());
  std::raise(SIGWINCH);
  state.letSignalsIn();
  EXPECT_TRUE(TerminalState::takeRedraw());
  EXPECT_FALSE(TerminalState::takeRedraw());
  state.restore();

  TerminalState fresh(terminal_);
  EXPECT_EQ(TerminalState::endSignal(), 0) << "a new state starts without flags";
  TerminalState::hangUp();
  EXPECT_EQ(TerminalState::endSignal(), SIGHUP);
}

}  // namespace
}  // namespace terminal
