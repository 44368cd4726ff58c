// A failure of a platform operation, how it is raised, and how the program ends.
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

}  // namespace platform
