// The terminal's settings as the program found them: saved when the terminal backend starts and
// given back, once, at its end. In between, input is unechoed and unbuffered and flow control is
// off, and the signals are caught (terminal_signals.h), so that whatever ends the process gives
// the terminal back first: the launch settings, and the bytes that give the screen back. The
// state is the process's own, so there is one terminal at a time.
#pragma once

#include <string_view>

namespace terminal {

// Saves and changes the settings of the terminal on `inputFd` (if it is one) and catches the
// signals, clearing their flags. The signals start held, until releaseSignals().
void takeTerminalState(int inputFd);
// Settings, signal dispositions and mask as they were; later calls do nothing.
void restoreTerminalState();

// The bytes that give the screen back (leave the alternate screen, show the cursor, reset the
// attributes...), written to `outputFd` when a signal ends the process before the state is
// restored; empty while the screen is not taken. Prepared in advance: a signal handler cannot
// ask terminfo.
void setScreenRestore(std::string_view bytes, int outputFd);

// The terminal settings as at launch, for a curses that takes its shell mode from the tty.
void giveLaunchSettings();
// Flow control off in the settings now in force (after curses has set its own).
void stopFlowControl();

}  // namespace terminal
