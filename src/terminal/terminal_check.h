// Whether the program has a terminal to talk to.
#pragma once

namespace terminal {

// True when standard input and standard output are both terminals.
bool standardStreamsAreTerminals();

}  // namespace terminal
