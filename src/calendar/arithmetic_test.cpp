/*
 * Checks the calendar facts derived from a date against std::chrono and hand-worked values, then
 * the year-length and modulo helpers on their own. The date cases go through computeFor, which
 * resets the global calendar state, sets the date in Today and runs computeToday; the assertions
 * then read Today, LeapYear and the month and name tables. That state is shared by the tests, so
 * the reset is what keeps one date from showing through in the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

#include "calendar/calendar.h"
#include "testing/civil_weekdays.h"

namespace calendar {
namespace {

using namespace std::chrono;

using testing_support::kCivilWeekdayNames;

// The reset has to come before the assignments, since it replaces the whole of Today. YearText and
// PlanDay stay empty and 0, as computeToday neither reads nor writes them.
void computeFor(int month, int day, int year) {
  resetCalendarState();
  Today.Month = month;
  Today.DayOfMonth = day;
  Today.Year = year;
  computeToday();
}

// Every date the program can meet, against the standard library's calendar.
TEST(ComputeToday, AgreesWithCivilCalendarFrom1988To2099) {
  // Counting from 31 December 1987 makes 1 January 1988 day 1, as computeToday does by adding a
  // day of the year that starts at 1 to a sum that starts at 0.
  const sys_days dayZero = sys_days{1987y / December / 31};
  const sys_days finalDay = sys_days{2099y / December / 31};
  int failures = 0;
  // The loop covers 40,908 dates, so it stops after ten bad ones rather than report the same
  // mistake for each.
  for (sys_days day = sys_days{1988y / January / 1}; day <= finalDay && failures < 10;
       day += days{1}) {
    const year_month_day date{day};
    const int year = static_cast<int>(date.year());
    computeFor(static_cast<int>(static_cast<unsigned>(date.month())),
               static_cast<int>(static_cast<unsigned>(date.day())), year);

    // The difference is 0 on 1 January, hence the added 1.
    const int dayOfYear = static_cast<int>((day - sys_days{date.year() / January / 1}).count()) + 1;
    const auto dayNumber = static_cast<std::int32_t>((day - dayZero).count());
    // c_encoding counts from Sunday as 0, so Sunday becomes (0 + 3) % 7 = 3, its index in
    // WeekdayNames.
    const unsigned civilWeekday = weekday{day}.c_encoding();
    // Index 0 is Thursday, civil encoding 4.
    const int weekdayIndex = static_cast<int>((civilWeekday + 3) % 7);
    bool ok = Today.DayOfYear == dayOfYear && Today.DayNumber == dayNumber &&
              Today.WeekdayIndex == weekdayIndex &&
              Today.WeekdayName == kCivilWeekdayNames[civilWeekday] &&
              LeapYear == (date.year().is_leap() ? 1 : 0);
    // Month lengths are checked for every date because computeToday rebuilds the table on each
    // call; February must go back to 28 after a leap year.
    for (unsigned m = 1; m <= 12; ++m) {
      const auto length =
          static_cast<unsigned>(year_month_day_last{date.year() / month{m} / last}.day());
      ok = ok && DaysInMonth[m] == static_cast<int>(length);
    }
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "date " << static_cast<unsigned>(date.month()) << "/"
                    << static_cast<unsigned>(date.day()) << "/" << year << ": day of year "
                    << Today.DayOfYear << " (want " << dayOfYear << "), day number "
                    << Today.DayNumber << " (want " << dayNumber << "), weekday "
                    << Today.WeekdayIndex << " " << Today.WeekdayName << " (want " << weekdayIndex
                    << " " << kCivilWeekdayNames[civilWeekday] << "), leap " << LeapYear
                    << ", February " << DaysInMonth[2];
    }
  }
}

TEST(ComputeToday, WorkedValues) {
  struct Case {
    int month, day, year;
    int dayOfYear;
    std::int32_t dayNumber;  // 0: not checked here
    int weekdayIndex;
    const char* weekdayName;
    int leapYear;
  };
  // For 7/4/1990 the years 1988 and 1989 give 366 + 365 = 731, and day 185 makes 916 = 7 * 130 +
  // 6, so index 6, Wednesday. The count for 9/17/2077 is one more than a signed 16-bit integer can
  // hold.
  const Case cases[] = {
      {1, 1, 1988, 1, 1, 1, "Friday", 1},        {12, 31, 1988, 366, 366, 2, "Saturday", 1},
      {1, 1, 1989, 1, 367, 3, "Sunday", 0},      {7, 4, 1990, 185, 916, 6, "Wednesday", 0},
      {2, 29, 2000, 60, 0, 5, "Tuesday", 1},     {3, 1, 2000, 61, 0, 6, "Wednesday", 1},
      {12, 21, 2026, 355, 0, 4, "Monday", 0},    {12, 31, 2099, 365, 0, 0, "Thursday", 0},
      {9, 17, 2077, 260, 32768, 1, "Friday", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + "/" +
                 std::to_string(c.year));
    computeFor(c.month, c.day, c.year);
    EXPECT_EQ(Today.DayOfYear, c.dayOfYear);
    // Zero can stand for "not checked" because dates from 1988 on have a count of at least 1.
    if (c.dayNumber != 0) {
      EXPECT_EQ(Today.DayNumber, c.dayNumber);
    }
    EXPECT_EQ(Today.WeekdayIndex, c.weekdayIndex);
    EXPECT_EQ(Today.WeekdayName, c.weekdayName);
    EXPECT_EQ(LeapYear, c.leapYear);
  }
}

TEST(ComputeToday, FillsMonthNamesAndLeavesDateFieldsAlone) {
  computeFor(3, 1, 1992);
  const std::array<const char*, 13> names{"",        "January",  "February", "March",  "April",
                                          "May",     "June",     "July",     "August", "September",
                                          "October", "November", "December"};
  // Index 0 is left out because computeToday fills the names from index 1.
  for (std::size_t m = 1; m <= 12; ++m) {
    EXPECT_EQ(MonthNames[m], names[m]) << "month " << m;
  }
  EXPECT_EQ(Today.Month, 3);
  EXPECT_EQ(Today.DayOfMonth, 1);
  EXPECT_EQ(Today.Year, 1992);
}

// The day of the year and the day count are sums; a second run must not add to the first.
TEST(ComputeToday, SecondRunGivesTheSameFacts) {
  computeFor(7, 4, 1990);
  computeToday();
  EXPECT_EQ(Today.DayOfYear, 185);
  EXPECT_EQ(Today.DayNumber, 916);
  EXPECT_EQ(Today.WeekdayName, "Wednesday");
}

TEST(CalendarState, ResetEmptiesEverything) {
  computeFor(2, 29, 1988);
  // computeToday does not write PlanDay or ShownDay, so they are given values by hand; otherwise
  // they would be 0 or empty even without the reset.
  Today.PlanDay = 12;
  ShownDay.DayOfYear = 60;
  ShownDay.WeekdayName = "Monday";
  resetCalendarState();
  EXPECT_EQ(Today.Year, 0);
  EXPECT_EQ(Today.DayNumber, 0);
  EXPECT_EQ(Today.DayOfYear, 0);
  EXPECT_EQ(Today.PlanDay, 0);
  EXPECT_TRUE(Today.YearText.empty());
  EXPECT_TRUE(Today.WeekdayName.empty());
  EXPECT_EQ(ShownDay.DayOfYear, 0);
  EXPECT_TRUE(ShownDay.WeekdayName.empty());
  EXPECT_EQ(LeapYear, 0);
  for (int length : DaysInMonth) {
    EXPECT_EQ(length, 0);
  }
  for (const std::string& name : WeekdayNames) {
    EXPECT_TRUE(name.empty());
  }
  for (const std::string& name : MonthNames) {
    EXPECT_TRUE(name.empty());
  }
}

TEST(DaysInYear, EveryFourthYearWithoutCenturyRule) {
  struct Case {
    int year;
    int days;
  };
  // The year 2100 counts as a leap year here, unlike in the civil calendar. The two rules agree
  // from 1988 to 2099 because 2000 is a leap year in both.
  const Case cases[] = {
      {1988, 366},
      {1989, 365},
      {1990, 365},
      {1991, 365},
      {2000, 366},
      {2096, 366},
      {2099, 365},
      {2100, 366},
      {0, 366},
      {-1, 365},
      {-4, 366},
      // Large years where single precision would round to a multiple of 4.
      {33554433, 365},
      {INT_MAX, 365},
      {INT_MIN, 366},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(daysInYear(c.year), c.days) << "year " << c.year;
  }
}

TEST(ModuloSeven, StaysInZeroToSixForAnyCount) {
  struct Case {
    std::int32_t count;
    int result;
  };
  // For -1 the working value steps down to -7, and -1 - (-7) = 6, where a plain % would give -1.
  // INT32_MIN steps down to -2147483653, below the 32-bit range, and gives 5.
  const Case cases[] = {
      {0, 0},  {1, 1},  {6, 6},  {7, 0},  {8, 1},   {14, 0},        {32768, 1},     {40908, 0},
      {-1, 6}, {-6, 1}, {-7, 0}, {-8, 6}, {-13, 1}, {INT32_MAX, 1}, {INT32_MIN, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moduloSeven(c.count), c.result) << "count " << c.count;
  }
}

}  // namespace
}  // namespace calendar
