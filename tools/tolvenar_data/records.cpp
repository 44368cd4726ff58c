#include "tolvenar_data/records.h"

#include "data/data_files.h"
#include "screen/day_screen.h"

namespace datatool {

std::string recordOf(const std::optional<std::string>& file, int number, int length) {
  std::string record(static_cast<std::size_t>(length), '\0');
  if (file) {
    const auto start = static_cast<std::size_t>(number - 1) * static_cast<std::size_t>(length);
    if (start < file->size()) {
      const std::string part = file->substr(start, static_cast<std::size_t>(length));
      record.replace(0, part.size(), part);
    }
  }
  return record;
}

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

MarkerReading readMarker(const std::optional<std::string>& bytes) {
  MarkerReading reading;
  if (!bytes || bytes->empty()) {
    return reading;
  }
  std::string field = bytes->substr(0, kMarkerRecordLength);
  field.resize(kMarkerRecordLength, '\0');  // bytes a short file lacks read as code 0
  if (field[0] == '\0') {
    return reading;
  }
  reading.next = data::planDayAfter(field);
  // Plan day 1 follows only a marked 366 (in whatever spelling the program reads as 366: a plan
  // read to its end); any other field that leads there holds something the program never
  // writes.
  if (reading.next == 1 && data::markedNumber(field) != kRecordCount) {
    reading.damaged = true;
    return reading;
  }
  reading.lastRead = reading.next == 1 ? kRecordCount : reading.next - 1;
  return reading;
}

}  // namespace datatool
