#include "platform/failure_transfer.h"

#include <string>

#include "platform/console.h"

namespace platform {

namespace {

ErrorHandler installedHandler = nullptr;
bool handlerRunning = false;

[[noreturn]] void transfer(const PlatformError& error) {
  if (installedHandler == nullptr || handlerRunning) {
    reportUnhandledFailure(error.code, error.location);
  }
  handlerRunning = true;
  try {
    installedHandler(error);
  } catch (const PlatformError& inner) {
    reportUnhandledFailure(inner.code, inner.location);
  }
  // The handler ends the program itself; this only guards against one that returns.
  endProgram(1);
}

}  // namespace

void setErrorHandler(ErrorHandler handler) {
  installedHandler = handler;
}

void resetFailureHandling() {
  installedHandler = nullptr;
  handlerRunning = false;
}

void runWithFailureTransfer(void (*body)()) {
  try {
    body();
  } catch (const PlatformError& error) {
    transfer(error);
  }
  endProgram(0);
}

void reportUnhandledFailure(int code, unsigned location) {
  std::string report =
      "Error" + numberText(code) + "  at pgm-ctr:" + numberText(static_cast<int>(location)) + " ";
  try {
    Console& screen = console();
    screen.setColor(7, 0);
    screen.writeLine();
    screen.writeText("Error");
    screen.writeNumber(code);
    screen.writeText(" at pgm-ctr:");
    screen.writeNumber(static_cast<int>(location));
    // The alternate screen of most terminals vanishes at the end: repeat the report below it.
    // Before the screen is taken the line went to the terminal directly.
    if (screen.screenTaken()) {
      screen.printAfterEnd(report);
    } else {
      screen.writeLine();
    }
  } catch (const PlatformError&) {
    // Nothing is left to report a failure of the report itself to.
  }
  endProgram(1);
}

}  // namespace platform
