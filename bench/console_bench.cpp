// Costs of the console: filling the grid in the model, and one day-screen update sent through
// the real terminal backend to a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/terminal_backend.h"

namespace {

using platform::Console;
using platform::KeyCode;

// A backend that shows nothing, so only the model's work is measured.
class NullBackend final : public platform::ConsoleBackend {
 public:
  void printLaunchText(std::string_view, bool) override {}
  void takeScreen() override {}
  void present(const platform::Grid&, platform::Position) override {}
  KeyCode pollKey() override { return {}; }
  KeyCode waitKey() override { return {}; }
  void beep() override {}
  void pause(std::chrono::microseconds) override {}
  bool colorCapable() override { return true; }
  int endSignal() override { return 0; }
  void finishTone() override {}
  void restore() override {}
  void printAfterEnd(std::string_view) override {}
};

// 25 rows of 79 characters (the 80th would move on and scroll), one writeText per row.
void BM_WriteFullScreen(benchmark::State& state) {
  NullBackend backend;
  Console console;
  console.attach(backend);
  console.clearScreen();
  const std::string line(79, 'x');
  for (auto _ : state) {
    for (int row = 1; row <= platform::kRows; ++row) {
      console.setCursor(row, 1);
      console.writeText(line);
    }
    benchmark::DoNotOptimize(console.grid());
  }
  state.SetItemsProcessed(state.iterations() * platform::kRows * 79);
}
BENCHMARK(BM_WriteFullScreen);

// A day-like screen: blue frame with a shadow, heading, four text rows, reading and legend.
platform::Grid dayScreen(int day) {
  NullBackend backend;
  Console console;
  console.attach(backend);
  console.setColor(7, 0);
  console.clearScreen();
  const std::string bar = platform::repeatChar(196, 54);
  console.setColor(12, 1);
  console.setCursor(2, 12);
  console.writeText("\xda" + bar + "\xbf");
  for (int row = 3; row <= 18; ++row) {
    console.setCursor(row, 12);
    console.setColor(12, 1);
    console.writeText("\xb3");
    console.setColor(15, 1);
    console.writeText(std::string(54, ' '));
    console.setColor(12, 1);
    console.writeText("\xb3");
    console.setColor(0, 0);
    console.writeText("\xdb");
  }
  console.setColor(12, 1);
  console.setCursor(19, 12);
  console.writeText("\xc0" + bar + "\xd9");
  console.setColor(14, 1);
  console.setCursor(4, 14);
  console.writeText("Day " + std::to_string(day) + " of the year, weekday " +
                    std::to_string(day % 7));
  console.setColor(15, 1);
  for (int row = 0; row < 4; ++row) {
    console.setCursor(7 + row, 14);
    console.writeText("Daily text line " + std::to_string(row) + " for day " + std::to_string(day) +
                      std::string(static_cast<std::size_t>(day % 9), '.'));
  }
  console.setColor(10, 1);
  console.setCursor(14, 14);
  console.writeText("Reading: chapter " + std::to_string(day % 150 + 1));
  console.setColor(7, 0);
  console.setCursor(22, 10);
  console.writeText("\x1b\x1a previous/next   PgUp today   Ins mark   Esc exit");
  return console.grid();
}

// Reads everything the backend has written so far. Returns the byte count.
long drain(int master) {
  char buffer[65536];
  long total = 0;
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      return total;
    }
    total += n;
  }
}

// One present of the next day's screen, as a step with Left or Right makes, to an xterm-type
// pseudo-terminal in a UTF-8 locale; "bytes" is what one such update writes.
void BM_PresentChangedDay(benchmark::State& state) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = platform::kRows;
  size.ws_col = platform::kColumns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  {
    auto backend = platform::makeTerminalBackend(slave, slave);
    backend->takeScreen();
    const platform::Grid days[2] = {dayScreen(100), dayScreen(101)};
    const platform::Position cursor{25, 1};
    backend->present(days[0], cursor);
    drain(master);
    long bytes = 0;
    int next = 1;
    for (auto _ : state) {
      backend->present(days[next], cursor);
      state.PauseTiming();
      bytes += drain(master);
      next = 1 - next;
      state.ResumeTiming();
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    backend->restore();
  }
  drain(master);
  close(slave);
  close(master);
}
BENCHMARK(BM_PresentChangedDay);

}  // namespace
