// Test support: running the whole program on a scripted console, with the helpers such tests use.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/failure_transfer.h"
#include "platform/platform_error.h"
#include "platform/scripted_backend.h"
#include "platform/system_date.h"
#include "shell/shell.h"
#include "testing/files.h"
#include "testing/records.h"

namespace testing_support {

// Runs the whole program on a scripted console on the given date ("mm/dd/yyyy"); gives the exit
// status.
inline int runProgram(platform::ScriptedBackend& backend, std::string_view date) {
  shell::resetProgramState();
  platform::resetSystemDate();
  platform::setSystemDate(date);
  platform::console().reset();
  platform::console().attach(backend);
  try {
    shell::runProgram();
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
}

}  // namespace testing_support
