// Test support: what a grid shows, as text.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace testing_support {

// The codes of cells from..to (1-based, inclusive) of a row, one byte each.
inline std::string rowCodes(const platform::Grid& grid, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text.push_back(static_cast<char>(platform::cellAt(grid, row - 1, column - 1).code));
  }
  return text;
}

// Rows from..to (1-based, inclusive) as a picture of the screen, one line each: a row's glyphs, a
// "^" before the cell under the cursor and a "|" after column 80, so trailing blanks stay visible.
inline std::string screenText(const platform::Grid& grid, platform::Position cursor, int from,
                              int to) {
  std::string text;
  for (int row = from; row <= to; ++row) {
    if (row > from) {
      text += '\n';
    }
    for (int column = 1; column <= platform::kColumns; ++column) {
      if (cursor == platform::Position{row, column}) {
        text += '^';
      }
      text += platform::cp437Utf8(platform::cellAt(grid, row - 1, column - 1).code);
    }
    text += '|';
  }
  return text;
}

// A row's text without its trailing blanks.
inline std::string trimmed(std::string_view text) {
  return std::string(platform::withoutTrailingBlanks(text));
}

}  // namespace testing_support
