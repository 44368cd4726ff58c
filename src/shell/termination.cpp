/*
 * Ends the program in one of three ways: a normal exit with status 0, or a message about missing
 * data files or a platform error followed by status 1. All three finish in one shared helper that
 * closes files, clears the screen and ends the process. The two failure paths wait for a key
 * first, because that clearing wipes their message.
 */
#include "platform/console.h"
#include "platform/record_file.h"
#include "shell/shell.h"

namespace shell {

namespace {

// endProgram must come last and must not return: returning from a [[noreturn]] function is
// undefined behaviour.
[[noreturn]] void closeClearAndEnd(int status) {
  platform::closeAllFiles();
  platform::console().clearScreen();
  platform::endProgram(status);
}

}  // namespace

void exitProgram() {
  closeClearAndEnd(0);
}

void reportMissingData() {
  platform::Console& console = platform::console();
  console.clearScreen();
  console.writeLine("Sorry, I can't seem to find one of the files which ");
  console.writeLine("I need to run this program. I must be able to find these");
  console.writeLine("files:  'splift.pas', and 'readings'.");
  console.writeLine("These files must be in the same directory as tolvenar.exe,");
  console.writeLine("and you must be in that directory when you start the program.");
  console.writeLine();
  console.writeLine("Press any key to end.");
  console.waitForKey();
  console.readKey();
  closeClearAndEnd(1);
}

void handleFailure(const platform::PlatformError& error) {
  platform::Console& console = platform::console();
  // Only this code gets advice the user can act on; every other code is shown as a bare number
  // with its line.
  if (error.code == platform::kWriteProtected) {
    console.clearScreen();
    console.setCursor(10, 1);
    console.writeLine("DO NOT WRITE-PROTECT YOUR TOLVENAR DISK.  Please remove");
    console.writeLine("the tab and run the program again.");
    console.writeLine();
    console.writeLine("Press any key to end program.");
  } else {
    console.clearScreen();
    console.writeLine("Please notify the author of the following error:");
    console.writeNumber(error.code);
    console.writeText(" at line ");
    console.writeNumber(error.line);
    console.writeLine();
    console.writeLine("List the equipment that you are using.");
    console.writeLine();
    console.writeLine("Press any key to end program.");
  }
  // The key is left unread; ending the program drops it.
  console.waitForKey();
  closeClearAndEnd(1);
}

}  // namespace shell
