#include "tolvenar_data/records.h"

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
  const screen::TextBreaks breaks = screen::findTextBreaks(text);
  TextSplit split;
  split.breaks = breaks.position;
  split.windowHasBlank = breaks.atBlank;
  split.fourthLineLength = static_cast<int>(screen::splitDayText(text)[3].size());
  return split;
}

}  // namespace datatool
