/*
 * Reports whether standard input and standard output are both terminals.
 */
#include "platform/terminal_check.h"

#include <unistd.h>

namespace platform {

bool standardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform
