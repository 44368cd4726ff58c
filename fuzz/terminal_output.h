// What a terminal may be sent, learnt from its terminfo entry, and a scan of what was sent.
#pragma once

#include <set>
#include <string>

namespace fuzz {

struct AllowedOutput {
  std::set<std::string> shapes;       // escape sequences, every run of digits written as '#'
  std::set<unsigned char> controls;   // control bytes outside escape sequences
  std::set<unsigned char> alternate;  // bytes above 127 that the line-drawing set maps to
};

// Every string capability of the entry, parameterised ones evaluated with parameters that take
// each branch they are likely to have. Nothing is allowed for an unknown terminal.
const AllowedOutput& allowedOutput(const std::string& terminal);

// Fails unless every control byte and escape sequence of `out` is allowed and every character is
// a code page 437 glyph (plain ASCII when the locale has no UTF-8).
void scanOutput(const std::string& out, const AllowedOutput& allowed, bool utf8,
                const std::string& terminal);

}  // namespace fuzz
