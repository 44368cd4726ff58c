// Other programs the data tool runs: the bible program, given an argument vector and never a
// shell, and the reader's pager.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace datatool {

struct ProgramRun {
  int startError = 0;     // errno when the program could not be started (ENOENT: not installed)
  int status = -1;        // exit status; -1 when a signal ended it
  int signal = 0;         // that signal
  bool overran = false;   // runCollecting: it wrote more than kMaxOutput, and was stopped
  bool stalled = false;   // runCollecting: it went quiet for Waits::quiet unended, and was stopped
  bool overtime = false;  // runCollecting: it had not ended after Waits::whole, and was stopped
  // An ending signal (TERM, HUP, INT, QUIT) that came while the program ran: it was passed on,
  // the program has ended, and the tool is to end by it too (endBySignal).
  int ending = 0;
  std::string out;
  std::string err;
};

// More than the bible program prints for the whole Bible (4.3 MB).
inline constexpr std::size_t kMaxOutput = 16u * 1024 * 1024;

// How long runCollecting waits: the bible program prints a day's passage at once, and the
// whole Bible in about a second.
struct Waits {
  std::chrono::milliseconds quiet{5000};   // since its last output, while it has not ended
  std::chrono::milliseconds whole{30000};  // for the whole run
};

// Runs argv[0], looked up on PATH, with `argv`, nothing on its standard input and the root
// folder as its current one (so that no file of the reader's folder can stand in for its
// data), in a process group of its own, and collects what it writes to standard output and
// standard error. Once it has ended, what it wrote is taken as it stands, even while a child
// it left behind holds its output open. A program that writes more than kMaxOutput to either,
// goes quiet for `waits.quiet` without ending, or runs longer than `waits.whole`, is stopped:
// it would otherwise be waited for for ever. Whatever is left of its process group at the end
// is killed. An ending signal the tool gets meanwhile is passed on to the group (see `ending`).
ProgramRun runCollecting(const std::vector<std::string>& argv, const Waits& waits = {});

// Shows `text` through a pager, as pagers are conventionally run: `command` (the reader's
// PAGER) through /bin/sh -c with the text on its standard input, or when it is empty, less,
// with LESS=FX when LESS is not set (it ends by itself when the text fits on the screen, and
// leaves the text there). The pager quitting before it has read everything is no error. Gives
// the pager's exit status in `status`; startError is set when it could not be started. An
// ending signal the tool gets meanwhile is passed on to the pager, which the tool then waits
// for, so that the terminal is the pager's until it has ended; `ending` is set for TERM and HUP,
// and for INT and QUIT when they ended the pager too (a pager that takes ^C and goes on, as
// less does, is the reader's to quit).
ProgramRun runPager(const std::string& command, std::string_view text);

// "5 seconds", "0.3 seconds": a wait as messages name it.
std::string secondsText(std::chrono::milliseconds wait);

// A run stopped for its waits, told after the program's name: " printed nothing for 5
// seconds and was stopped", " printed nothing more for ...", " had not finished after 30
// seconds and was stopped".
std::string stoppedText(const ProgramRun& run, const Waits& waits);

// How a run ended, for a message: " (signal N)", " (exit status N)", nothing for status 0.
std::string endText(const ProgramRun& run);

// The ending signal of the latest run (its `ending`), 0 when none came: what the tool ends by.
int endingSignal();

// Ends the tool by `signal`, as it would have ended without a program running: its default
// action, raised at itself.
[[noreturn]] void endBySignal(int signal);

// True when the bible program is on PATH.
bool haveBibleProgram();

}  // namespace datatool
