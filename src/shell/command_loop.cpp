#include <array>

#include "calendar/calendar.h"
#include "data/data_files.h"
#include "platform/console.h"
#include "screen/day_screen.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr int kKeysDiscardedAfterDrawing = 10;

struct Command {
  bool extended;  // two characters, the second the scan code; else one character
  int code;
  void (*run)();
};

// Tested in this order; for extended keys only the length and the second character count.
const std::array<Command, 5> kCommandTable{{
    {false, platform::kEscCode, exitProgram},
    {true, platform::kScanLeft, calendar::showPreviousDay},
    {true, platform::kScanRight, calendar::showNextDay},
    {true, platform::kScanIns, data::markReading},
    {true, platform::kScanPgUp, calendar::goBackToToday},
}};

void dispatch(const platform::KeyCode& key) {
  for (const Command& command : kCommandTable) {
    bool matches = command.extended
                       ? key.size() == 2 && static_cast<unsigned char>(key[1]) == command.code
                       : key.size() == 1 && static_cast<unsigned char>(key[0]) == command.code;
    if (matches) {
      command.run();
      return;
    }
  }
}

}  // namespace

void showDayScreen() {
  if (screen::drawDayScreen() == screen::Drawing::EntryMissing) {
    reportMissingData();
  }
}

void runCommandLoop() {
  platform::Console& console = platform::console();
  for (;;) {
    // Keys typed while the screen was drawn (a held-down arrow) are dropped, up to ten.
    for (int i = 0; i < kKeysDiscardedAfterDrawing; ++i) {
      console.readKey();
    }
    while (!calendar::RedrawRequested) {
      console.waitForKey();
      dispatch(console.readKey());
    }
    showDayScreen();
    calendar::RedrawRequested = false;
  }
}

}  // namespace shell
