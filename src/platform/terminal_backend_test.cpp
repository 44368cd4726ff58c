#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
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

// The Linux console's tone settings go to the terminal the backend was made for, not to the
// process's standard output: set when the screen is taken, given back at the end.
TEST(TerminalBackend, LinuxToneSettingsGoToItsOwnTerminal) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const char* launchTerm = std::getenv("TERM");
  const std::string savedTerm = launchTerm != nullptr ? launchTerm : "";
  setenv("TERM", "linux", 1);
  std::string output;
  {
    auto backend = makeTerminalBackend(slave, slave);
    backend->takeScreen();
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
  const auto set = output.find("\033[10;800]\033[11;247]");
  const auto reset = output.find("\033[10]\033[11]");
  ASSERT_NE(set, std::string::npos);
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(set, reset);
}

}  // namespace
}  // namespace platform
