// Other programs the data tool runs: the bible program, given an argument vector and never a
// shell, and the reader's pager.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace datatool {

struct ProgramRun {
  int startError = 0;    // errno when the program could not be started (ENOENT: not installed)
  int status = -1;       // exit status; -1 when a signal ended it
  int signal = 0;        // that signal
  bool overran = false;  // runCollecting: it wrote more than kMaxOutput, and was stopped
  std::string out;
  std::string err;
};

// More than the bible program prints for the whole Bible (4.3 MB).
inline constexpr std::size_t kMaxOutput = 16u * 1024 * 1024;

// Runs argv[0], looked up on PATH, with `argv`, nothing on its standard input and the root
// folder as its current one (so that no file of the reader's folder can stand in for its
// data), and collects what it writes to standard output and standard error. A program that
// writes more than kMaxOutput to either is killed: it would otherwise be read for ever.
ProgramRun runCollecting(const std::vector<std::string>& argv);

// Shows `text` through a pager, as pagers are conventionally run: `command` (the reader's
// PAGER) through /bin/sh -c with the text on its standard input, or when it is empty, less,
// with LESS=FX when LESS is not set (it ends by itself when the text fits on the screen, and
// leaves the text there). The pager quitting before it has read everything is no error. Gives
// the pager's exit status in `status`; startError is set when it could not be started.
ProgramRun runPager(const std::string& command, std::string_view text);

}  // namespace datatool
