#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"

namespace platform {

namespace {

constexpr double kTicksPerSecond = 18.20648193359375;
constexpr std::size_t kMaxLineEntry = 255;

}  // namespace

bool isControlCode(std::uint8_t code) {
  switch (code) {
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 28:
    case 29:
    case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

// ---- Set-up -------------------------------------------------------------------------------------

void Console::attach(ConsoleBackend& backend) {
  backend_ = &backend;
}

void Console::reset() {
  grid_ = Grid{};
  cursor_ = Position{};
  foreground_ = 7;
  background_ = 0;
  screenTaken_ = false;
  heldKey_.clear();
  presentedValid_ = false;
}

ConsoleBackend& Console::backend() {
  if (backend_ == nullptr) {
    std::abort();  // A console without a backend is a programming error, not a user's failure.
  }
  return *backend_;
}

void Console::takeScreenIfNeeded() {
  if (!screenTaken_) {
    backend().takeScreen();
    screenTaken_ = true;
  }
}

// Hands the grid to the backend when it differs from what was last shown.
void Console::present() {
  if (!screenTaken_ || (presentedValid_ && grid_ == presented_ && cursor_ == presentedCursor_)) {
    return;
  }
  backend().present(grid_, cursor_);
  presented_ = grid_;
  presentedCursor_ = cursor_;
  presentedValid_ = true;
}

// A signal or a hang-up ends the program the way every ending does: files closed, screen blank.
void Console::endIfSignalled() {
  int signal = backend().endSignal();
  if (signal == 0) {
    return;
  }
  // endProgram closes the files; the screen is left blank as at every other ending.
  grid_ = Grid{};
  cursor_ = Position{};
  endProgram(128 + signal);
}

// ---- Screen -------------------------------------------------------------------------------------

void Console::setTextMode() {
  takeScreenIfNeeded();
}

void Console::setWidth(int columns) {
  if (columns != 80 && columns != 40) {
    raisePlatformError(kBadArgument);
  }
  takeScreenIfNeeded();
}

void Console::hideFunctionKeyLine() {}

void Console::clearScreen() {
  takeScreenIfNeeded();
  for (auto& row : grid_) {
    row.fill(cellOf(32));
  }
  cursor_ = Position{};
}

void Console::setCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    raisePlatformError(kBadArgument);
  }
  takeScreenIfNeeded();
  cursor_ = Position{row, column};
}

void Console::setColor(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raisePlatformError(kBadArgument);
  }
  // Blinking (16..31) is not shown; backgrounds 8..15 act as 0..7.
  foreground_ = foreground & 15;
  background_ = background & 7;
}

void Console::scrollWindow() {
  for (int row = 0; row < kTextWindowLastRow - 1; ++row) {
    grid_[static_cast<std::size_t>(row)] = grid_[static_cast<std::size_t>(row) + 1];
  }
  grid_[kTextWindowLastRow - 1].fill(cellOf(32));
}

void Console::lineEnd() {
  if (cursor_.row >= kTextWindowLastRow) {
    // Row 25 lies outside the scrolling window: a line end there goes back into it.
    scrollWindow();
    cursor_ = Position{kTextWindowLastRow, 1};
  } else {
    cursor_ = Position{cursor_.row + 1, 1};
  }
}

void Console::advance() {
  if (++cursor_.column > kColumns) {
    lineEnd();
  }
}

Cell Console::cellOf(std::uint8_t code) const {
  return Cell{code, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

void Console::putChar(std::uint8_t code) {
  cellAt(grid_, cursor_.row - 1, cursor_.column - 1) = cellOf(code);
  advance();
}

void Console::writeChars(std::string_view text, bool fitCheck) {
  if (fitCheck && (cursor_.column - 1) + static_cast<long>(text.size()) > kColumns) {
    lineEnd();
  }
  for (char ch : text) {
    auto code = static_cast<std::uint8_t>(ch);
    if (!isControlCode(code)) {
      putChar(code);
      continue;
    }
    switch (code) {
      case 7:
        beep();
        break;
      case 9:
        do {
          putChar(32);
        } while ((cursor_.column - 1) % 8 != 0);
        break;
      case 10:
      case 13:
        lineEnd();
        break;
      case 11:
        cursor_ = Position{};
        break;
      case 12:
        clearScreen();
        break;
      // Cursor movement stops at the screen's edges.
      case 28:
        cursor_.column = std::min(cursor_.column + 1, kColumns);
        break;
      case 29:
        cursor_.column = std::max(cursor_.column - 1, 1);
        break;
      case 30:
        cursor_.row = std::max(cursor_.row - 1, 1);
        break;
      case 31:
        cursor_.row = std::min(cursor_.row + 1, kRows);
        break;
      default:
        break;
    }
  }
}

void Console::writeText(std::string_view text) {
  if (!screenTaken_) {
    backend().printLaunchText(text, false);
    return;
  }
  writeChars(text, true);
}

void Console::writeLine(std::string_view text) {
  if (!screenTaken_) {
    backend().printLaunchText(text, true);
    return;
  }
  writeChars(text, true);
  lineEnd();
}

void Console::writeNumber(int value) {
  writeText(numberText(value) + " ");
}

// ---- Keyboard -----------------------------------------------------------------------------------

// What was drawn reaches the terminal before keys are looked at, so a key typed while the
// screen is being painted counts as typed after the drawing (the command loop drops it).
bool Console::keyAvailable() {
  if (!heldKey_.empty()) {
    return true;
  }
  present();
  heldKey_ = backend().pollKey();
  return !heldKey_.empty();
}

KeyCode Console::readKey() {
  if (!heldKey_.empty()) {
    KeyCode key;
    key.swap(heldKey_);
    return key;
  }
  present();
  return backend().pollKey();
}

void Console::waitForKey() {
  while (!keyAvailable()) {
    present();
    heldKey_ = backend().waitKey();
    endIfSignalled();
  }
}

// Takes the last character off the entry and blanks its cell, the cursor moving back onto it.
void Console::eraseEcho(std::string& entry) {
  entry.pop_back();
  if (cursor_.column > 1) {
    --cursor_.column;
  } else if (cursor_.row > 1) {
    cursor_ = Position{cursor_.row - 1, kColumns};
  }
  cellAt(grid_, cursor_.row - 1, cursor_.column - 1) = cellOf(32);
}

std::string Console::readLine(std::string_view prompt) {
  takeScreenIfNeeded();
  writeChars(prompt, false);
  writeChars("? ", false);
  std::string entry;
  for (;;) {
    waitForKey();
    KeyCode key = readKey();
    bool left = key.size() == 2 && static_cast<std::uint8_t>(key[1]) == kScanLeft;
    if (key.size() == 1) {
      auto code = static_cast<std::uint8_t>(key[0]);
      if (code == 13) {
        break;
      }
      if (code >= 32 && code <= 126) {
        if (entry.size() < kMaxLineEntry) {
          entry.push_back(key[0]);
          putChar(code);
        }
      } else if (code == 8 && !entry.empty()) {
        eraseEcho(entry);
      } else if (code == kEscCode) {
        if (!backend().showsGrid()) {
          // Esc on the size notice quits, whatever it hides, as on the day screen.
          clearScreen();
          endProgram(0);
        }
        while (!entry.empty()) {
          eraseEcho(entry);
        }
      }
    } else if (left && !entry.empty()) {
      eraseEcho(entry);
    }
  }
  lineEnd();

  std::size_t start = entry.find_first_not_of(' ');
  if (start == std::string::npos) {
    return {};
  }
  if (entry[start] == '"') {
    // A quoted item may hold commas; it ends at the closing quote, which it keeps.
    std::size_t close = entry.find('"', start + 1);
    return close == start + 1 ? std::string{}
                              : entry.substr(start, close == std::string::npos ? std::string::npos
                                                                               : close - start + 1);
  }
  std::size_t comma = entry.find(',', start);
  return entry.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
}

// ---- Sound, time, machine -----------------------------------------------------------------------

void Console::beep() {
  backend().beep();
}

void Console::pauseSeconds(double seconds) {
  if (!(seconds >= 0 && seconds <= 86400)) {
    raisePlatformError(kBadArgument);
  }
  long ticks = std::lround(seconds * kTicksPerSecond);
  if (ticks == 0) {
    return;
  }
  present();
  backend().pause(
      std::chrono::microseconds(std::llround(static_cast<double>(ticks) * 1e6 / kTicksPerSecond)));
  endIfSignalled();
}

int Console::readEquipmentByte() {
  // There is no equipment byte here: answer as an 80-column colour adapter (bit 5) or as a
  // monochrome one (bits 4 and 5), whichever the terminal is.
  return backend().colorCapable() ? 0x20 : 0x30;
}

void Console::letToneFinish() {
  backend().finishTone();
}

void Console::restoreConsole() {
  present();
  backend().restore();
}

void Console::printAfterEnd(std::string_view cp437Text) {
  backend().printAfterEnd(cp437Text);
}

std::string rowText(const Grid& grid, int row) {
  std::string text;
  for (const Cell& cell : grid[static_cast<std::size_t>(row) - 1]) {
    text += cp437Utf8(cell.code);
  }
  return text;
}

Console& console() {
  static Console theConsole;
  return theConsole;
}

std::string numberText(int value) {
  std::string digits = std::to_string(value < 0 ? -static_cast<long>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}

std::string repeatChar(int code, int count) {
  if (code < 0 || code > 255 || count < 0) {
    raisePlatformError(kBadArgument);
  }
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

void endProgram(int status) {
  console().letToneFinish();
  try {
    closeAllFiles();
  } catch (const PlatformError&) {
    // Failures while closing at the end are ignored.
  }
  console().restoreConsole();
  throw ProgramEnd{status};
}

}  // namespace platform
