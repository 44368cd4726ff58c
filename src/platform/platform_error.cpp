#include "platform/platform_error.h"

#include <iterator>
#include <string_view>

#include "platform/console.h"
#include "platform/record_file.h"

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

unsigned locationNumber(const RaiseSite& where) {
  // Files that raise failures; a line number alone would be the same in two of them.
  static constexpr std::string_view kRaisingFiles[] = {"record_file.cpp", "console.cpp",
                                                       "system_date.cpp", "platform_error.cpp"};
  std::string_view file = where.file == nullptr ? "" : where.file;
  if (std::size_t slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  unsigned fileNumber = 9;  // any other file
  for (std::size_t i = 0; i < std::size(kRaisingFiles); ++i) {
    if (file == kRaisingFiles[i]) {
      fileNumber = static_cast<unsigned>(i + 1);
    }
  }
  return fileNumber * 10000 + where.line % 10000;
}

void raisePlatformError(int code, RaiseSite where) {
  throw PlatformError{code, 0, locationNumber(where)};
}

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
