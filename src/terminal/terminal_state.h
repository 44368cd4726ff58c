// The terminal's settings and the process's signal state as the program found them: saved when
// the terminal backend starts and given back, once, at its end (or when the object goes). In
// between, input is unechoed and unbuffered, flow control is off, the signals that end the run
// and those the screen needs only raise flags, and they are held back outside the waits.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

namespace terminal {

class TerminalState {
 public:
  // Saves and changes the settings of the terminal on `inputFd` (if it is one) and the signal
  // state; clears the flags.
  explicit TerminalState(int inputFd);
  ~TerminalState() { restore(); }
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // The terminal settings as at launch, for a curses that takes its shell mode from the tty.
  void giveLaunchSettings();
  // Flow control off in the settings now in force (after curses has set its own).
  void stopFlowControl();
  // Resize and resume raise our flags from now on (replacing the handlers curses installed).
  void takeResizeAndResume();
  // The mask the waits sleep with: every held-back signal let in.
  const sigset_t* waitMask() const { return &waitMask_; }
  // Lets held-back signals in for a moment, so the flags of any that are pending are raised.
  void letSignalsIn();
  // Settings, signal dispositions and mask as they were; later calls do nothing.
  void restore();

  // The signal that asked the run to end, or 0.
  static int endSignal();
  // Ends the run as a hang-up would, unless a signal asked first.
  static void hangUp();
  // A resize or a resume since the last call: the screen must be drawn again.
  static bool takeRedraw();
  static void wantRedraw();

 private:
  static constexpr std::size_t kHeldCount = 7;

  int inputFd_;
  termios launch_{};
  bool haveTermios_ = false;
  struct sigaction savedActions_[kHeldCount] {};
  bool savedAction_[kHeldCount]{};
  sigset_t savedMask_{};
  sigset_t waitMask_{};
  bool restored_ = false;
};

}  // namespace terminal
