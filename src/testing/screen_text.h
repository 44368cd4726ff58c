// Test support: what a grid shows, as text.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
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

// A row's text without its trailing blanks.
inline std::string trimmed(std::string_view text) {
  return std::string(platform::withoutTrailingBlanks(text));
}

}  // namespace testing_support
