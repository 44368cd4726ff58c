/*
 * Asks isatty about each standard stream, input first.
 */
#include "terminal/terminal_check.h"

#include <unistd.h>

namespace terminal {

bool standardStreamsAreTerminals() {
  // A closed descriptor gives 0, hence false.
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

}  // namespace terminal
