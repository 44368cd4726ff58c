#include <cstdint>

#include "calendar/calendar.h"
#include "platform/civil_calendar.h"

namespace calendar {

TodayRecord Today;
ShownDayRecord ShownDay;
std::array<int, 13> DaysInMonth{};
std::array<std::string, 7> WeekdayNames;
std::array<std::string, 13> MonthNames;
int LeapYear = 0;

namespace {

// Day count 0, 31 December 1987, was a Thursday.
constexpr std::array<const char*, 7> kWeekdayNames{"Thursday", "Friday",  "Saturday", "Sunday",
                                                   "Monday",   "Tuesday", "Wednesday"};

constexpr std::array<const char*, 13> kMonthNames{
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

}  // namespace

void computeToday() {
  // The sums start from zero here, so a second call gives the same facts instead of doubling them.
  std::int32_t dayNumber = 0;
  for (int year = 1988; year < Today.Year; ++year) {
    dayNumber += daysInYear(year);
  }

  DaysInMonth = platform::kCommonMonthLengths;
  LeapYear = 0;
  if (platform::isLeapYear(Today.Year)) {
    DaysInMonth[2] = 29;
    LeapYear = 1;
  }

  int dayOfYear = 0;
  // The month bound keeps a month outside 1..12 from reading past the table.
  for (int month = 1; month < Today.Month && month <= 12; ++month) {
    dayOfYear += DaysInMonth[static_cast<std::size_t>(month)];
  }
  dayOfYear += Today.DayOfMonth;
  Today.DayOfYear = dayOfYear;

  dayNumber += Today.DayOfYear;
  Today.DayNumber = dayNumber;

  for (std::size_t i = 0; i < WeekdayNames.size(); ++i) {
    WeekdayNames[i] = kWeekdayNames[i];
  }
  for (std::size_t i = 1; i < MonthNames.size(); ++i) {
    MonthNames[i] = kMonthNames[i];
  }

  Today.WeekdayIndex = moduloSeven(Today.DayNumber);
  Today.WeekdayName = WeekdayNames[static_cast<std::size_t>(Today.WeekdayIndex)];
}

// The test is exact for every int, where dividing in single precision would round large years to
// a multiple of 4.
int daysInYear(int year) {
  return platform::yearLength(platform::isLeapYear(year));
}

// Steps down to the next multiple of 7 at or below the count, so negative counts also give 0..6.
// The working value is 64-bit so stepping below the smallest 32-bit count cannot overflow.
int moduloSeven(std::int32_t count) {
  std::int64_t working = count;
  while (working % 7 != 0) {
    --working;
  }
  return static_cast<int>(count - working);
}

void resetCalendarState() {
  Today = TodayRecord{};
  ShownDay = ShownDayRecord{};
  DaysInMonth.fill(0);
  WeekdayNames.fill(std::string{});
  MonthNames.fill(std::string{});
  LeapYear = 0;
}

}  // namespace calendar
