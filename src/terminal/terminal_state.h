// The terminal's settings and the process's signal state as the program found them: saved when
// the terminal backend starts and given back, once, at its end (or when the object goes). In
// between, input is unechoed and unbuffered and flow control is off, and every signal whose
// default would end the process is caught, so that the terminal is always given back first:
//  - Inside the backend's own work (held), the ending signals and those the screen needs are
//    held back; the waits let them in, and there they only raise flags, so the run ends the
//    normal way (files closed, screen blank, exit status 128 + n).
//  - Anywhere else (the program's own work: files opened, read and written), an ending signal
//    ends the process at once with exit status 128 + n, the terminal given back first with
//    async-signal-safe calls only.
//  - A crash signal (SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) gives the terminal
//    back the same way at any moment, then takes its launch disposition again (the default) and
//    ends the process as it would have, core dump included.
// A signal ignored at launch stays ignored, and an ending signal that already has a handler in
// this process (a sanitizer's or a fuzzing engine's: a program started anew has none) keeps it;
// a crash signal's handler of that kind gets the signal once the terminal is given back.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace terminal {

class TerminalState {
 public:
  // Saves and changes the settings of the terminal on `inputFd` (if it is one) and the signal
  // state; clears the flags. The signals start held, until release().
  explicit TerminalState(int inputFd);
  ~TerminalState() { restore(); }
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  // The backend's own work begins (hold) or ends (release); holds nest, and only the outermost
  // release lets the signals in again.
  void hold();
  void release();

  // The bytes that give the screen back (leave the alternate screen, show the cursor, reset the
  // attributes...), written to `outputFd` when a signal ends the process before restore(); empty
  // while the screen is not taken. Prepared in advance: a signal handler cannot ask terminfo.
  void setScreenRestore(std::string_view bytes, int outputFd);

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
  int inputFd_;
  termios launch_{};
  bool haveTermios_ = false;
  sigset_t savedMask_{};
  sigset_t heldSet_{};
  sigset_t waitMask_{};
  int holds_ = 1;
  bool restored_ = false;
};

}  // namespace terminal
