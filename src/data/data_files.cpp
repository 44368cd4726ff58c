/*
 * Opens two fixed-length record files, reads numbered records as text and interprets the text.
 * Each file must be opened before it is read, since opening stores the field handles that the read
 * functions use.
 */
#include "data/data_files.h"

#include "platform/console.h"
#include "platform/record_file.h"
#include "platform/text.h"

namespace data {

namespace {

platform::Field DayText;
platform::Field DayHeading;
platform::Field ReadingRef;

}  // namespace

void openDayFile() {
  platform::openRecordFile(DayFile, DayFileName, DayRecordLength);
  auto fields = platform::defineFields(DayFile, {DayTextWidth, DayHeadingWidth});
  DayText = fields[0];
  DayHeading = fields[1];
}

void openReadingFile() {
  platform::openRecordFile(ReadingFile, ReadingFileName, ReadingRecordLength);
  ReadingRef = platform::defineFields(ReadingFile, {ReadingRecordLength})[0];
}

DayEntry readDayEntry(int dayOfYear) {
  platform::readRecord(DayFile, dayOfYear);
  return DayEntry{platform::fieldText(DayText), platform::fieldText(DayHeading)};
}

ReadingEntry readReadingEntry(int planDay) {
  platform::readRecord(ReadingFile, planDay);
  return ReadingEntry{platform::fieldText(ReadingRef)};
}

// A field shorter than three characters is checked as far as it goes, so an empty one gives false.
bool isAbsentRecord(std::string_view field) {
  for (std::size_t i = 0; i < 3 && i < field.size(); ++i) {
    if (field[i] == '\0') {
      return true;
    }
  }
  return false;
}

// Searching down from position 20 makes the last "*" in reach count: "A*B*C" gives "A*B",
// highlighted. Positions count from 1, so the unsigned counter stops at 0 without wrapping.
ShownHeading findHighlightMark(std::string_view dayHeading) {
  for (std::size_t position = std::min<std::size_t>(HighlightReach, dayHeading.size());
       position >= 1; --position) {
    if (dayHeading[position - 1] == '*') {
      return ShownHeading{std::string(dayHeading.substr(0, position - 1)), true};
    }
  }
  return ShownHeading{std::string(dayHeading), false};
}

std::string trimReadingRef(std::string_view readingRef) {
  return std::string(platform::withoutTrailingBlanks(readingRef));
}

}  // namespace data
