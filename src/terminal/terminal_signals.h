// The process's signals while the terminal is the program's. Every signal whose default would
// end the process is caught, so that the terminal is always given back first:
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
// The state is the process's own, so there is one catching at a time.
#pragma once

#include <signal.h>

namespace terminal {

// What gives the terminal back: from a handler, with async-signal-safe calls only.
using GiveBack = void (*)();

// Saves the dispositions and the mask as they are and catches the signals, `giveBack` running
// before one ends the process; clears the flags. The signals start held, until releaseSignals().
void catchSignals(GiveBack giveBack);
// The end: from here a signal only raises its flag; `giveBack` runs, then held-back signals come
// in (raising their flags), and the dispositions, the mask and the handlers' stack are as they
// were. Does nothing while the signals are not caught.
void stopCatchingSignals(GiveBack giveBack);

// The backend's own work begins (hold) or ends (release); holds nest, and only the outermost
// release lets the signals in again. Neither does anything while the signals are not caught.
void holdSignals();
void releaseSignals();

// Resize and resume raise our flags from now on (replacing the handlers curses installed).
void takeResizeAndResume();
// The mask the waits sleep with: every held-back signal let in.
const sigset_t* signalWaitMask();
// Lets held-back signals in for a moment, so the flags of any that are pending are raised.
void letSignalsIn();

// The signal that asked the run to end, or 0.
int endSignal();
// Ends the run as a hang-up would, unless a signal asked first.
void hangUp();
// A resize or a resume since the last call: the screen must be drawn again.
bool takeRedraw();
void wantRedraw();

}  // namespace terminal
