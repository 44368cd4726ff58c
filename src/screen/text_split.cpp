#include <cstddef>
#include <string>
#include <string_view>

#include "screen/day_screen.h"

namespace screen {

namespace {

constexpr std::size_t kFieldWidth = 160;
constexpr std::size_t kLineWidth = 50;

// The position (1-based) of the blank that ends the line after `previous`: the last blank within
// the next 50 characters. A window without a blank is broken at its end, so that the line still
// fits the card's 50 columns and the split always ends.
std::size_t findBreak(const std::string& field, std::size_t previous) {
  for (std::size_t p = previous + kLineWidth; p > previous; --p) {
    if (field[p - 1] == ' ') {
      return p;
    }
  }
  return previous + kLineWidth;
}

// Positions from..to (1-based, inclusive), without the first of any blanks at its front.
std::string continuationLine(const std::string& field, std::size_t from, std::size_t to) {
  std::string line = field.substr(from - 1, to - from + 1);
  if (!line.empty() && line.front() == ' ') {
    line.erase(0, 1);
  }
  return line;
}

}  // namespace

TextLines splitDayText(std::string_view dayText) {
  // A shorter text is read as if blank-filled to the field's width, as the data file stores it.
  std::string field(dayText.substr(0, kFieldWidth));
  field.resize(kFieldWidth, ' ');

  // Every window lies within the field: b3 <= 150.
  const std::size_t b1 = findBreak(field, 0);
  const std::size_t b2 = findBreak(field, b1);
  const std::size_t b3 = findBreak(field, b2);

  return TextLines{field.substr(0, b1), continuationLine(field, b1 + 1, b2),
                   continuationLine(field, b2 + 1, b3),
                   continuationLine(field, b3 + 1, kFieldWidth)};
}

}  // namespace screen
