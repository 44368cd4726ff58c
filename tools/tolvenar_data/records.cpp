#include "tolvenar_data/records.h"

#include <string>

#include "data/data_files.h"
#include "screen/day_screen.h"

namespace datatool {

bool isAbsentField(std::string_view field) {
  // The program reads whole fields; bytes a short field lacks read as code 0.
  return field.size() < 3 || data::isAbsentRecord(field);
}

std::optional<int> highlightMarkPosition(std::string_view heading) {
  const data::ShownHeading shown = data::findHighlightMark(heading);
  if (!shown.Highlighted) {
    return std::nullopt;
  }
  // The shown heading is everything before the mark.
  return static_cast<int>(shown.text.size()) + 1;
}

TextSplit splitDayText(std::string_view text) {
  // The program reads the field blank-filled to its width; the breaks are found in that.
  std::string field(text.substr(0, kTextWidth));
  field.resize(kTextWidth, ' ');
  const screen::TextLines lines = screen::splitDayText(field);

  TextSplit split;
  int previous = 0;
  for (int k = 0; k < 3; ++k) {
    const std::string& line = lines[static_cast<std::size_t>(k)];
    // Lines 2-4 lose the one blank that follows the previous break.
    const bool dropped = k > 0 && field[static_cast<std::size_t>(previous)] == ' ';
    split.breaks[static_cast<std::size_t>(k)] =
        previous + static_cast<int>(line.size()) + (dropped ? 1 : 0);
    // A line broken at a blank ends with it; a hard break ends inside a word.
    split.windowHasBlank[static_cast<std::size_t>(k)] = line.empty() || line.back() == ' ';
    previous = split.breaks[static_cast<std::size_t>(k)];
  }
  split.fourthLineLength = static_cast<int>(lines[3].size());
  return split;
}

}  // namespace datatool
