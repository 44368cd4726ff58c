/*
 * Takes the program from launch to its key loop. runProgram runs startUp under the failure
 * transfer; startUp readies the console, opens the data, works out today and draws the first
 * screen. Control then stays in runCommandLoop.
 */
#include "calendar/calendar.h"
#include "data/data_files.h"
#include "platform/console.h"
#include "platform/failure_transfer.h"
#include "platform/record_file.h"
#include "screen/day_screen.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr int kMonochromeBits = 0x30;

}  // namespace

void startUp() {
  platform::Console& console = platform::console();

  console.writeLine();
  console.writeLine("TOLVENAR  Version 1.2 R");
  console.writeLine("Copyright (C) 2026 the TOLVENAR developers. Free to use, share and change.");
  console.pauseSeconds(0.53);
  console.clearScreen();
  calendar::Today.DayOfYear = 0;
  console.setTextMode();
  console.setWidth(80);
  calendar::LeapYear = 0;
  calendar::ShownDay.IsToday = 1;
  // Failures raised before this get the last-resort report, not handleFailure's.
  platform::setErrorHandler(handleFailure);
  console.hideFunctionKeyLine();

  // Both bits must be set: 0x30 selects monochrome, 0x10 or 0x20 alone does not.
  screen::setColourScheme((console.readEquipmentByte() & kMonochromeBits) == kMonochromeBits);

  data::openDayFile();
  data::openReadingFile();

  calendar::acquireToday();
  calendar::computeToday();
  data::loadPlanPosition();
  // Left true, this would make runCommandLoop draw again before waiting for a key.
  calendar::RedrawRequested = false;
  // Unlike goBackToToday, showToday asks for no redraw: the first drawing is the one below.
  calendar::showToday();
  showDayScreen();
  runCommandLoop();
}

void runProgram() {
  platform::runWithFailureTransfer(startUp);
}

void resetProgramState() {
  platform::resetFailureHandling();
  platform::closeAllFiles();
  calendar::resetCalendarState();
  screen::resetScreenState();
  calendar::RedrawRequested = false;
}

}  // namespace shell
