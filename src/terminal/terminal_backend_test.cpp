#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "terminal/tone_queue.h"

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

// A pseudo-terminal of `rows` by `columns` with TERM set to `term` while it lives; its master end
// does not block, so what the terminal was sent can be read at any time.
class Pty {
 public:
  Pty(const char* term, unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    const char* launchTerm = std::getenv("TERM");
    hadTerm_ = launchTerm != nullptr;
    savedTerm_ = hadTerm_ ? launchTerm : "";
    setenv("TERM", term, 1);
  }
  ~Pty() {
    if (hadTerm_) {
      setenv("TERM", savedTerm_.c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    close(slave_);
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }
  std::string sent() const { return drained(master_); }

 private:
  int master_ = -1;
  int slave_ = -1;
  bool hadTerm_ = false;
  std::string savedTerm_;
};

// All the terminal receives while a backend for `term` takes a window of `rows` by `columns`,
// shows a blank screen once and gives the terminal back.
std::string sessionOutput(const char* term, unsigned short rows, unsigned short columns) {
  const Pty pty(term, rows, columns);
  std::string output;
  auto backend = makeTerminalBackend(pty.slave(), pty.slave());
  backend->takeScreen();
  backend->present(platform::Grid{}, platform::Position{1, 1});
  output += pty.sent();
  backend->restore();
  output += pty.sent();
  return output;
}

// The same, but the session is ended by SIGTERM in a child process, which the backend's handler
// ends after giving the terminal back with the bytes it prepared.
std::string sessionEndedBySignal(const char* term) {
  const Pty pty(term, 25, 80);
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGTERM, SIG_DFL);
    auto backend = makeTerminalBackend(pty.slave(), pty.slave());
    backend->takeScreen();
    backend->present(platform::Grid{}, platform::Position{1, 1});
    std::raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
      << term << ": wait status " << status;
  return pty.sent();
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

// Only the Linux console is sent its tone settings, set and given back, whichever way the run
// ends: another terminal would take them for something else or show them.
TEST(TerminalBackend, ToneSettingsOnlyOnTheLinuxConsole) {
  const struct {
    const char* term;
    bool console;
  } cases[] = {{"linux", true}, {"xterm-256color", false}, {"vt100", false}};
  for (const auto& c : cases) {
    const std::string output = sessionOutput(c.term, 25, 80);
    EXPECT_EQ(output.find("\033[10;") != std::string::npos, c.console) << c.term;
    EXPECT_EQ(output.find("\033[10]\033[11]") != std::string::npos, c.console) << c.term;
    const std::string bySignal = sessionEndedBySignal(c.term);
    EXPECT_EQ(bySignal.find("\033[10]\033[11]") != std::string::npos, c.console)
        << c.term << " ended by a signal: given back " << (c.console ? "once" : "never");
  }
}

// A sounding tone is never cut short, not even by the end: the terminal is given back no sooner
// than a tone's length after the last tone began.
TEST(TerminalBackend, EndWaitsForTheSoundingTone) {
  const Pty pty("xterm-256color", 25, 80);
  auto backend = makeTerminalBackend(pty.slave(), pty.slave());
  backend->takeScreen();
  backend->beep();
  backend->pause(std::chrono::milliseconds(270));  // the first tone is over
  const auto lastBeep = std::chrono::steady_clock::now();
  backend->beep();
  backend->restore();
  EXPECT_GE(std::chrono::steady_clock::now() - lastBeep, ToneQueue::kToneLength);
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
