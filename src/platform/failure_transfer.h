// Where a failure goes once raised: the program's handler, or the last-resort report.
#pragma once

#include "platform/platform_error.h"

namespace platform {

using ErrorHandler = void (*)(const PlatformError&);

// Installs the program's failure handler.
void setErrorHandler(ErrorHandler handler);

// Runs `body`. A failure escaping it enters the installed handler; before one is installed, or
// while it runs, the failure goes to reportUnhandledFailure. Only ProgramEnd leaves this call.
[[noreturn]] void runWithFailureTransfer(void (*body)());

// The last-resort report: "Error <code> at pgm-ctr: <location>", then endProgram.
[[noreturn]] void reportUnhandledFailure(int code, unsigned location);

// Forgets the installed handler (for tests that run the program more than once).
void resetFailureHandling();

}  // namespace platform
