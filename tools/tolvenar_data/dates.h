// Dates as the tool reads and writes them, and the program's day for one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace datatool {

// The years the program knows.
inline constexpr int kFirstYear = 1988;
inline constexpr int kLastYear = 2099;

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// A date of the years the program knows (1988 to 2099): "YYYY-MM-DD" as given on the command
// line, or "mm-dd-yyyy" as the system clock gives it.
std::optional<CivilDate> parseIsoDate(std::string_view text);
std::optional<CivilDate> parseClockDate(std::string_view text);
// The date as "YYYY-MM-DD".
std::string isoText(const CivilDate& date);

// Sets the program's Today and ShownDay for the date, as its start-up does, with `planDay`;
// gives the day of the year, 0 when the month has no such day.
int setProgramDay(const CivilDate& date, int planDay);

}  // namespace datatool
