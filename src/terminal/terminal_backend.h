// The console shown on a real terminal through ncursesw.
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/console.h"
#include "terminal/terminal_mapping.h"  // the pure mappings it is built on, for tests and tools

namespace terminal {

// Thrown by takeScreen when the terminal cannot show the grid: an unknown or empty TERM, or a
// terminal without cursor addressing. The message is one line for the user; the backend has
// already given the terminal back as it was, so main only prints it and exits non-zero.
struct TerminalUnusable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The backend for the controlling terminal on standard input and output. Making it switches
// echo and line editing off, so keys typed during the title stay unshown and queued.
std::unique_ptr<platform::ConsoleBackend> makeTerminalBackend();

// The same on a terminal given by its file descriptors (benchmarks drive a pseudo-terminal).
// The descriptors stay owned by the caller and must outlive the backend.
std::unique_ptr<platform::ConsoleBackend> makeTerminalBackend(int inputFd, int outputFd);

}  // namespace terminal
