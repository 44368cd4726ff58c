// The program shell: start-up, the command loop and every way the program ends.
#pragma once

#include "platform/platform_error.h"

namespace shell {

// Runs the whole program on platform::console(); only a platform::ProgramEnd leaves it.
[[noreturn]] void runProgram();

[[noreturn]] void startUp();
[[noreturn]] void runCommandLoop();

// Draws the day screen; an absent entry ends in the missing-data report.
void showDayScreen();

[[noreturn]] void exitProgram();
[[noreturn]] void reportMissingData();
[[noreturn]] void handleFailure(const platform::PlatformError& error);

// Back to the state before start-up, in every subsystem (tests).
void resetProgramState();

}  // namespace shell
