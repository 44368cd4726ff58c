// Today's date, the calendar facts of today's year, and stepping the shown day within it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace calendar {

struct TodayRecord {
  int Month = 0;
  int DayOfMonth = 0;
  int Year = 0;
  std::string YearText;
  int DayOfYear = 0;
  std::int32_t DayNumber = 0;
  int WeekdayIndex = 0;
  std::string WeekdayName;
  int PlanDay = 0;
};

struct ShownDayRecord {
  int DayOfYear = 0;
  int DayOfMonth = 0;
  int Month = 0;
  int WeekdayIndex = 0;
  std::string WeekdayName;
  int IsToday = 0;
  int PlanDay = 0;
};

// Program-wide calendar state.
extern TodayRecord Today;
extern ShownDayRecord ShownDay;
extern std::array<int, 13> DaysInMonth;          // index 1..12
extern std::array<std::string, 7> WeekdayNames;  // index 0..6, 0 = Thursday
extern std::array<std::string, 13> MonthNames;   // index 1..12
extern int LeapYear;

// Reads the system date, asking the user for it while the year is before 1988.
void acquireToday();
// Fills the calendar tables and the day count, day of the year and weekday of Today.
void computeToday();
int daysInYear(int year);
int moduloSeven(std::int32_t count);

// Set by day navigation when the day screen must be drawn again; the command loop clears it.
extern bool RedrawRequested;

// Left, Right and PgUp: each sets RedrawRequested when it changed ShownDay.
void showPreviousDay();
void showNextDay();
void goBackToToday();
// ShownDay becomes Today, its plan day included; nothing is asked to redraw.
void showToday();

// Back to the values before start-up (tests).
void resetCalendarState();

}  // namespace calendar
