// Dates as the tool reads and writes them, and the program's day for one.
#include "tolvenar_data/dates.h"

#include <cstdio>

#include "platform/text.h"
#include "screen/day_screen.h"

namespace datatool {

namespace {

std::optional<int> number(std::string_view digits) {
  return platform::wholeNumber(digits, 4);
}

// The years the program knows; whether the month has the day is the calendar's to say.
std::optional<CivilDate> validDate(std::optional<int> year, std::optional<int> month,
                                   std::optional<int> day) {
  if (!year || !month || !day || *year < kFirstYear || *year > kLastYear || *month < 1 ||
      *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  return CivilDate{*year, *month, *day};
}

}  // namespace

std::optional<CivilDate> parseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  return validDate(number(text.substr(0, 4)), number(text.substr(5, 2)), number(text.substr(8, 2)));
}

std::optional<CivilDate> parseClockDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') {
    return std::nullopt;
  }
  return validDate(number(text.substr(6, 4)), number(text.substr(0, 2)), number(text.substr(3, 2)));
}

std::string isoText(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

int setProgramDay(const CivilDate& date, int planDay) {
  return screen::setShownDate(date.year, date.month, date.day, planDay);
}

}  // namespace datatool
