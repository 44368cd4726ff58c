// Costs of the console: filling the grid in the model, and one day-screen update sent through
// the real terminal backend to a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/scripted_backend.h"
#include "terminal/terminal_backend.h"
#include "testing/fixtures.h"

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

// A day-like screen: blue frame with a shadow, heading, four text rows, reading and legend. The
// blanks around it are cleared in `blankForeground` on black, as the program clears in whatever
// colour was set last (red at start-up, the legend's colour later).
platform::Grid dayScreen(int day, int blankForeground = 7) {
  NullBackend backend;
  Console console;
  console.attach(backend);
  console.setColor(blankForeground, 0);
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
  // Each day its own words, so that a step rewrites most of the text as a real one does.
  static const char* const kWords[] = {"light", "word", "path",  "morning", "grace", "of",
                                       "the",   "and",  "river", "stone",   "bread", "peace"};
  for (int row = 0; row < 4; ++row) {
    std::string line;
    for (int word = 0; line.size() < 44; ++word) {
      line += kWords[static_cast<std::size_t>(day * 5 + row * 7 + word * 3) % std::size(kWords)];
      line += ' ';
    }
    console.setCursor(7 + row, 14);
    console.writeText(line);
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

// The floor of an update: the UTF-8 bytes of the glyphs of the cells that change on the terminal.
long visibleChangeBytes(const platform::Grid& before, const platform::Grid& after) {
  long bytes = 0;
  for (int r = 0; r < platform::kRows; ++r) {
    for (int c = 0; c < platform::kColumns; ++c) {
      if (terminal::cellChanged(platform::cellAt(before, r, c), platform::cellAt(after, r, c),
                                256)) {
        bytes += static_cast<long>(platform::cp437Utf8(platform::cellAt(after, r, c).code).size());
      }
    }
  }
  return bytes;
}

// A pseudo-terminal of the screen's size whose master side reads without blocking; closed,
// after a last drain, when it goes out of scope.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = platform::kRows;
    size.ws_col = platform::kColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) == 0) {
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    } else {
      master_ = slave_ = -1;
    }
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty() {
    if (master_ >= 0) {
      drain(master_);
      close(slave_);
      close(master_);
    }
  }
  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Sets up what both terminal benchmarks draw on: an xterm in a UTF-8 locale on `pty`. Returns
// false, with the benchmark marked skipped, when no pseudo-terminal could be had.
bool useXtermPty(benchmark::State& state, const Pty& pty) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return false;
  }
  return true;
}

// One present of the next day's screen, as a step with Left or Right makes, to an xterm-type
// pseudo-terminal in a UTF-8 locale; "bytes" is what one such update writes, "floor" the glyph
// bytes of the cells it changes, "ratio" the two divided. Argument 1: the blanks around the card
// also change their foreground, as on the first step after start-up; 0: later steps.
void BM_PresentChangedDay(benchmark::State& state) {
  Pty pty;
  if (!useXtermPty(state, pty)) {
    return;
  }
  const int master = pty.master();
  const int slave = pty.slave();
  {
    auto backend = terminal::makeTerminalBackend(slave, slave);
    backend->takeScreen();
    const int firstForeground = state.range(0) == 1 ? 4 : 7;
    const platform::Grid days[2] = {dayScreen(100, firstForeground), dayScreen(101, 10)};
    const long floor = visibleChangeBytes(days[0], days[1]) + visibleChangeBytes(days[1], days[0]);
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
    state.counters["floor"] = static_cast<double>(floor) / 2;
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) /
                              (static_cast<double>(floor) / 2);
    backend->restore();
  }
}
BENCHMARK(BM_PresentChangedDay)->Arg(0)->Arg(1);

// A bare ncursesw screen on its own pseudo-terminal: the yardstick for what an update of given
// cells costs when curses is handed exactly those cells, each in its colours, nothing else.
class BareCurses {
 public:
  bool open() {
    if (!pty_.ok()) {
      return false;
    }
    out_ = fdopen(dup(pty_.slave()), "w");
    in_ = fdopen(dup(pty_.slave()), "r");
    screen_ = newterm(nullptr, out_, in_);
    set_term(screen_);
    start_color();
    return true;
  }
  ~BareCurses() {
    if (screen_ != nullptr) {
      set_term(screen_);
      endwin();
      delscreen(screen_);
      std::fclose(out_);
      std::fclose(in_);
    }
  }
  // Draws the cells of `grid` that `draw` selects and refreshes; returns the bytes written.
  template <typename Select>
  long update(const platform::Grid& grid, Select draw) {
    set_term(screen_);
    for (int r = 0; r < platform::kRows; ++r) {
      for (int c = 0; c < platform::kColumns; ++c) {
        if (draw(r, c)) {
          const platform::Cell& cell = platform::cellAt(grid, r, c);
          const short pair = static_cast<short>(1 + cell.foreground * 8 + cell.background);
          init_pair(
              pair,
              static_cast<short>(terminal::cursesColor(cell.foreground) + (cell.foreground & 8)),
              static_cast<short>(terminal::cursesColor(cell.background)));
          const wchar_t text[2] = {static_cast<wchar_t>(platform::cp437Glyph(cell.code)), 0};
          cchar_t cc;
          setcchar(&cc, text, A_NORMAL, pair, nullptr);
          mvadd_wch(r, c, &cc);
        }
      }
    }
    move(platform::kRows - 1, 0);
    refresh();
    return drain(pty_.master());
  }

 private:
  Pty pty_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

// The real program's day screens on the sample data (TOLVENAR_DEMO), stepped six days with Right
// from start-up, shown once more through the terminal backend on a pseudo-terminal: per step the
// bytes written against the glyph bytes of the cells that change. Step 1 is the first after
// start-up, whose blanks also change their foreground.
void BM_SampleDataSteps(benchmark::State& state) {
  const char* demo = std::getenv("TOLVENAR_DEMO");
  if (demo == nullptr || chdir(demo) != 0) {
    state.SkipWithError("TOLVENAR_DEMO does not name the sample data directory");
    return;
  }
  platform::ScriptedBackend script;
  const KeyCode right = platform::extendedKey(platform::kScanRight);
  script.typeWhenWaiting({right, right, right, right, right, right, "\x1b"});
  testing_support::runProgram(script, "12/21/2026");
  const std::vector<platform::Grid>& frames = script.frames();
  if (frames.size() < 8) {
    state.SkipWithError("the program did not step six days");
    return;
  }
  Pty pty;
  if (!useXtermPty(state, pty)) {
    return;
  }
  const int master = pty.master();
  const int slave = pty.slave();
  for (auto _ : state) {
    // The program's backend first, then the bare screen: curses has one current screen.
    double bytes[7] = {};
    {
      auto backend = terminal::makeTerminalBackend(slave, slave);
      backend->takeScreen();
      backend->present(frames[0], platform::Position{25, 1});
      drain(master);
      for (std::size_t step = 1; step <= 6; ++step) {
        backend->present(frames[step], platform::Position{25, 1});
        bytes[step] = static_cast<double>(drain(master));
      }
      backend->restore();
      drain(master);
    }
    double worstLater = 0;
    double worstGlyphs = 0;
    for (std::size_t step = 1; step <= 6; ++step) {
      const platform::Grid& before = frames[step - 1];
      const platform::Grid& after = frames[step];
      const double glyphs = static_cast<double>(visibleChangeBytes(before, after));
      BareCurses bare;
      if (!bare.open()) {
        state.SkipWithError("no pseudo-terminal");
        break;
      }
      bare.update(before, [](int, int) { return true; });
      const double bareBytes = static_cast<double>(bare.update(after, [&](int r, int c) {
        return terminal::cellChanged(platform::cellAt(before, r, c), platform::cellAt(after, r, c),
                                     256);
      }));
      if (step == 1) {
        state.counters["first_bytes"] = bytes[step];
        state.counters["first_bare"] = bareBytes;
        state.counters["first_glyphs"] = glyphs;
        state.counters["first_ratio"] = bytes[step] / bareBytes;
      } else {
        worstLater = std::max(worstLater, bytes[step] / bareBytes);
        worstGlyphs = std::max(worstGlyphs, bytes[step] / glyphs);
      }
    }
    state.counters["later_worst_ratio"] = worstLater;
    state.counters["later_worst_per_glyph"] = worstGlyphs;
  }
}
BENCHMARK(BM_SampleDataSteps)->Iterations(1);

}  // namespace
