#include <algorithm>

#include "calendar/calendar.h"
#include "data/data_files.h"
#include "platform/console.h"
#include "platform/record_file.h"

namespace data {

namespace {

platform::Field openMarkerFile() {
  platform::openRecordFile(MarkerFile, MarkerFileName, MarkerRecordLength);
  return platform::defineFields(MarkerFile, {MarkerRecordLength})[0];
}

}  // namespace

std::string lastReadPlanDayText(int planDay) {
  std::string text = platform::numberText(planDay);
  text.resize(MarkerRecordLength, ' ');
  return text;
}

long markedNumber(std::string_view lastReadPlanDay) {
  if (lastReadPlanDay.empty() || lastReadPlanDay[0] == '\0') {
    return 0;
  }
  std::size_t i = 0;
  while (i < lastReadPlanDay.size() &&
         (lastReadPlanDay[i] == ' ' || lastReadPlanDay[i] == '\t' || lastReadPlanDay[i] == '\n')) {
    ++i;
  }
  bool negative = false;
  if (i < lastReadPlanDay.size() && (lastReadPlanDay[i] == '+' || lastReadPlanDay[i] == '-')) {
    negative = lastReadPlanDay[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < lastReadPlanDay.size() && lastReadPlanDay[i] >= '0' && lastReadPlanDay[i] <= '9';
       ++i) {
    if (value <= LastPlanDay) {  // Anything larger is out of range anyway; no overflow.
      value = value * 10 + (lastReadPlanDay[i] - '0');
    }
  }
  return std::min(negative ? -value : value, static_cast<long>(LastPlanDay) + 1);
}

int planDayAfter(std::string_view lastReadPlanDay) {
  const long next = markedNumber(lastReadPlanDay) + 1;
  // The program only ever writes 1..366; a damaged field must not name a plan day that has no
  // record (it would be reported as a missing data file) or a negative record number.
  if (next < 1 || next > LastPlanDay) {
    return 1;
  }
  return static_cast<int>(next);
}

void loadPlanPosition() {
  platform::Field lastRead = openMarkerFile();
  platform::readRecord(MarkerFile, 1);
  int planDay = planDayAfter(platform::fieldText(lastRead));
  std::int64_t length = platform::fileLength(MarkerFile);
  const platform::FileIdentity opened = platform::fileIdentity(MarkerFile);
  platform::closeFile(MarkerFile);
  // Opening created the file if it was missing; remove it again so nothing is left until the
  // first reading is marked. Only that empty file goes: not a link or a device found under the
  // name, and not a marker that a mark made meanwhile put in its place.
  if (length == 0) {
    platform::deleteEmptyFile(MarkerFileName, opened);
  }
  calendar::ShownDay.PlanDay = planDay;
  calendar::Today.PlanDay = planDay;
}

void markReading() {
  platform::Field lastRead = openMarkerFile();
  platform::setField(lastRead, platform::numberText(calendar::ShownDay.PlanDay));
  platform::writeRecord(MarkerFile, 1);
  calendar::Today.PlanDay = calendar::ShownDay.PlanDay;
  platform::closeFile(MarkerFile);
}

}  // namespace data
