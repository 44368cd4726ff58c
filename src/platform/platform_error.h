// How failures travel and how the program ends.
#pragma once

namespace platform {

// A failure of a platform operation. `line` is the line reference of the error report (always 0);
// `location` identifies the place in the program where it was raised.
struct PlatformError {
  int code = 0;
  int line = 0;
  unsigned location = 0;
};

// Thrown by endProgram and caught by main(), so every way out unwinds the stack and can be tested.
struct ProgramEnd {
  int status = 0;
};

using ErrorHandler = void (*)(const PlatformError&);

// The place a failure is raised from. As a defaulted last parameter it takes the caller's file
// and line; a helper that raises for its callers takes one too and passes it on.
struct RaiseSite {
  const char* file;
  unsigned line;
  constexpr RaiseSite(const char* fileName = __builtin_FILE(),
                      unsigned lineNumber = __builtin_LINE())
      : file(fileName), line(lineNumber) {}
};

// The location number of a raise site: the line, plus a multiple of 10000 that names the file.
unsigned locationNumber(const RaiseSite& where);

// Raises a failure: it never returns to the caller.
[[noreturn]] void raisePlatformError(int code, RaiseSite where = {});

// Installs the program's failure handler.
void setErrorHandler(ErrorHandler handler);

// Runs `body`. A failure escaping it enters the installed handler; before one is installed, or
// while it runs, the failure goes to reportUnhandledFailure. Only ProgramEnd leaves this call.
[[noreturn]] void runWithFailureTransfer(void (*body)());

// The last-resort report: "Error <code> at pgm-ctr: <location>", then endProgram.
[[noreturn]] void reportUnhandledFailure(int code, unsigned location);

// Lets a sounding tone finish, closes all files, restores the terminal and ends the process.
[[noreturn]] void endProgram(int status = 0);

// Forgets the installed handler (for tests that run the program more than once).
void resetFailureHandling();

}  // namespace platform
