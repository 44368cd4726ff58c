#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace terminal {
namespace {

// Everything written to the terminal end of `master` so far.
std::string drained(int master) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// All the terminal receives while a backend for `term` takes a window of `rows` by `columns`,
// shows a blank screen once and gives the terminal back.
std::string sessionOutput(const char* term, unsigned short rows, unsigned short columns) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const char* launchTerm = std::getenv("TERM");
  const std::string savedTerm = launchTerm != nullptr ? launchTerm : "";
  setenv("TERM", term, 1);
  std::string output;
  {
    auto backend = makeTerminalBackend(slave, slave);
    backend->takeScreen();
    backend->present(platform::Grid{}, platform::Position{1, 1});
    output += drained(master);
    backend->restore();
    output += drained(master);
  }
  if (launchTerm != nullptr) {
    setenv("TERM", savedTerm.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  close(slave);
  close(master);
  return output;
}

// The Linux console's tone settings go to the terminal the backend was made for, not to the
// process's standard output: set when the screen is taken, given back at the end.
TEST(TerminalBackend, LinuxToneSettingsGoToItsOwnTerminal) {
  const std::string output = sessionOutput("linux", 25, 80);
  const auto set = output.find("\033[10;800]\033[11;247]");
  const auto reset = output.find("\033[10]\033[11]");
  ASSERT_NE(set, std::string::npos);
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(set, reset);
}

// Below the notice's narrowest width the terminal is cleared with terminfo's own bytes, sent
// straight: vt100's clear carries padding ("$<50>") that only tputs may read, never the terminal.
TEST(TerminalBackend, NarrowWindowClearCarriesNoPadding) {
  const std::string output = sessionOutput("vt100", 20, 12);
  EXPECT_NE(output.find("\033[H\033[J"), std::string::npos);
  EXPECT_EQ(output.find("$<"), std::string::npos);
}

}  // namespace
}  // namespace terminal
