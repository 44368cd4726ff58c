#include <cstddef>
#include <string>
#include <string_view>

#include "data/data_files.h"
#include "screen/day_screen.h"

namespace screen {

namespace {

constexpr auto kFieldWidth = static_cast<std::size_t>(data::DayTextWidth);
constexpr auto kLineWidth = static_cast<std::size_t>(TextLineWidth);

// The field as the data file holds it: a shorter text is read as if blank-filled to the field's
// width.
std::string asField(std::string_view dayText) {
  std::string field(dayText.substr(0, kFieldWidth));
  field.resize(kFieldWidth, ' ');
  return field;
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

TextBreaks findTextBreaks(std::string_view dayText) {
  const std::string field = asField(dayText);
  TextBreaks breaks;
  std::size_t previous = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    // The last blank within the next 50 characters. A window without a blank is broken at its
    // end, so that the line still fits the card's 50 columns and the split always ends.
    std::size_t found = previous + kLineWidth;
    breaks.atBlank[k] = false;
    for (std::size_t p = previous + kLineWidth; p > previous; --p) {
      if (field[p - 1] == ' ') {
        found = p;
        breaks.atBlank[k] = true;
        break;
      }
    }
    breaks.position[k] = static_cast<int>(found);
    previous = found;
  }
  return breaks;
}

TextLines splitDayText(std::string_view dayText) {
  const std::string field = asField(dayText);
  // Every window lies within the field: b3 <= 150.
  const TextBreaks breaks = findTextBreaks(field);
  const auto b1 = static_cast<std::size_t>(breaks.position[0]);
  const auto b2 = static_cast<std::size_t>(breaks.position[1]);
  const auto b3 = static_cast<std::size_t>(breaks.position[2]);

  return TextLines{field.substr(0, b1), continuationLine(field, b1 + 1, b2),
                   continuationLine(field, b2 + 1, b3),
                   continuationLine(field, b3 + 1, kFieldWidth)};
}

}  // namespace screen
