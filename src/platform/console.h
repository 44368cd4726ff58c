// The 80x25 text console: an in-memory grid of cells with a cursor, a colour, a key queue and a
// tone. A backend shows the grid on a real terminal or records it for tests.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kTextWindowLastRow = 24;

// One key press: one character for an ordinary key, code 0 and the PC scan code for an extended
// key, empty for none.
using KeyCode = std::string;

// The KeyCode of an extended key: code 0, then its PC scan code.
inline KeyCode extendedKey(int scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}

// PC scan codes of the extended keys the program knows.
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanPgUp = 73;
constexpr int kScanIns = 82;
// The other extended keys a terminal reports: none is a command, but each is a key press (it
// ends a report).
constexpr int kScanNul = 3;  // Ctrl-@
constexpr int kScanBackTab = 15;
constexpr int kScanF1 = 59;  // F1..F10 are 59..68
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanKeypad5 = 76;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanDel = 83;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;
constexpr char kEscCode = 27;

struct Cell {
  std::uint8_t code = 32;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

using Grid = std::array<std::array<Cell, kColumns>, kRows>;

// The cell at a 0-based row and column that lie inside the grid.
inline Cell& cellAt(Grid& grid, int row, int column) {
  return grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}
inline const Cell& cellAt(const Grid& grid, int row, int column) {
  return grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// True for the codes that writeText performs instead of showing: 7, 9..13 and 28..31.
bool isControlCode(std::uint8_t code);

// A row of a grid as UTF-8 text, each cell its code page 437 glyph.
std::string rowText(const Grid& grid, int row);

struct Position {
  int row = 1;
  int column = 1;
  bool operator==(const Position&) const = default;
};

// What the console needs of a real or scripted terminal.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Before the screen is taken: text printed on the terminal as it stands, below what it shows.
  virtual void printLaunchText(std::string_view cp437Text, bool lineEnd) = 0;
  // From here on the backend shows the grid.
  virtual void takeScreen() = 0;
  // Shows the grid and the cursor; called with a grid that changed, before keys are read or the
  // program waits.
  virtual void present(const Grid& grid, Position cursor) = 0;
  // A waiting key, or an empty KeyCode at once when none is waiting.
  virtual KeyCode pollKey() = 0;
  // Blocks until a key arrives; empty when the wait was ended by a signal or a hang-up.
  virtual KeyCode waitKey() = 0;
  virtual void beep() = 0;
  // Waits; keys typed meanwhile stay queued.
  virtual void pause(std::chrono::microseconds length) = 0;
  virtual bool colorCapable() = 0;
  // False while the terminal shows a notice in place of the grid (its window is too small).
  virtual bool showsGrid() { return true; }
  // Non-zero once a signal (or a hang-up) asked the program to end.
  virtual int endSignal() = 0;
  // Lets the sounding tone finish; tones still queued are dropped.
  virtual void finishTone() = 0;
  // Lets a sounding tone finish and gives the terminal back as it was at launch.
  virtual void restore() = 0;
  // A line shown on the restored terminal after the end (the last-resort failure report).
  virtual void printAfterEnd(std::string_view cp437Text) = 0;
};

class Console {
 public:
  void attach(ConsoleBackend& backend);
  // Back to the state at program start (tests).
  void reset();

  // Screen.
  void setTextMode();
  void setWidth(int columns);
  void hideFunctionKeyLine();
  void clearScreen();
  void setCursor(int row, int column);
  void setColor(int foreground, int background);
  void writeText(std::string_view text);
  void writeLine(std::string_view text = {});
  void writeNumber(int value);

  // Keyboard.
  bool keyAvailable();
  KeyCode readKey();
  // Blocks until keyAvailable() would be true; the grid is shown first.
  void waitForKey();
  std::string readLine(std::string_view prompt);

  // Sound, time, machine.
  void beep();
  void pauseSeconds(double seconds);
  int readEquipmentByte();
  void letToneFinish();
  void restoreConsole();
  void printAfterEnd(std::string_view cp437Text);

  // Reading the model back (tests and backends).
  const Grid& grid() const { return grid_; }
  const Cell& cell(int row, int column) const { return cellAt(grid_, row - 1, column - 1); }
  Position cursor() const { return cursor_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  bool screenTaken() const { return screenTaken_; }
  std::string rowText(int row) const { return platform::rowText(grid_, row); }

 private:
  ConsoleBackend& backend();
  void takeScreenIfNeeded();
  void present();
  void endIfSignalled();
  // A cell of `code` in the current colours.
  Cell cellOf(std::uint8_t code) const;
  void putChar(std::uint8_t code);
  void lineEnd();
  void scrollWindow();
  void advance();
  void writeChars(std::string_view text, bool fitCheck);
  void eraseEcho(std::string& entry);

  ConsoleBackend* backend_ = nullptr;
  Grid grid_{};
  Position cursor_{};
  int foreground_ = 7;
  int background_ = 0;
  bool screenTaken_ = false;
  KeyCode heldKey_;
  // What the backend was last given to show.
  Grid presented_{};
  Position presentedCursor_{};
  bool presentedValid_ = false;
};

// The program's one console.
Console& console();

// An integer as writeNumber prints it, without the trailing blank: " 5", "-3".
std::string numberText(int value);
// `count` copies of character `code`.
std::string repeatChar(int code, int count);

// Lets a sounding tone finish, closes all files, restores the terminal and ends the process by
// throwing ProgramEnd.
[[noreturn]] void endProgram(int status = 0);

}  // namespace platform
