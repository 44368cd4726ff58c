#include "calendar/calendar.h"
#include "platform/civil_calendar.h"
#include "platform/console.h"

namespace calendar {

bool RedrawRequested = false;

namespace {

int todaysYearLength() {
  return platform::yearLength(LeapYear == 1);
}

void showWeekday(int index) {
  ShownDay.WeekdayIndex = index;
  ShownDay.WeekdayName = WeekdayNames[static_cast<std::size_t>(index)];
}

}  // namespace

void showPreviousDay() {
  if (ShownDay.DayOfYear - 1 == 0) {
    // Navigation stays within today's year.
    platform::console().beep();
    return;
  }
  --ShownDay.DayOfYear;
  ShownDay.IsToday = ShownDay.DayOfYear == Today.DayOfYear ? 1 : 0;

  --ShownDay.DayOfMonth;
  if (ShownDay.DayOfMonth == 0) {
    --ShownDay.Month;
    ShownDay.DayOfMonth = DaysInMonth[static_cast<std::size_t>(ShownDay.Month)];
  }

  showWeekday(ShownDay.WeekdayIndex == 0 ? 6 : ShownDay.WeekdayIndex - 1);

  // Going back, the plan wraps only at 0, to the last plan day of this year.
  --ShownDay.PlanDay;
  if (ShownDay.PlanDay == 0) {
    ShownDay.PlanDay = todaysYearLength();
  }
  RedrawRequested = true;
}

void showNextDay() {
  const int length = todaysYearLength();
  if (ShownDay.DayOfYear + 1 == length + 1) {
    platform::console().beep();
    return;
  }
  ++ShownDay.DayOfYear;
  ShownDay.IsToday = ShownDay.DayOfYear == Today.DayOfYear ? 1 : 0;

  ++ShownDay.DayOfMonth;
  if (ShownDay.DayOfMonth == DaysInMonth[static_cast<std::size_t>(ShownDay.Month)] + 1) {
    ShownDay.DayOfMonth = 1;
    ++ShownDay.Month;
  }

  showWeekday(ShownDay.WeekdayIndex == 6 ? 0 : ShownDay.WeekdayIndex + 1);

  // Going forward, any plan day at or past the year length wraps, so a plan day of 366 in a common
  // year steps to 1.
  if (ShownDay.PlanDay < length) {
    ++ShownDay.PlanDay;
  } else {
    ShownDay.PlanDay = 1;
  }
  RedrawRequested = true;
}

void showToday() {
  ShownDay.DayOfYear = Today.DayOfYear;
  ShownDay.DayOfMonth = Today.DayOfMonth;
  ShownDay.Month = Today.Month;
  ShownDay.WeekdayName = Today.WeekdayName;
  ShownDay.WeekdayIndex = Today.WeekdayIndex;
  ShownDay.IsToday = 1;
  ShownDay.PlanDay = Today.PlanDay;
}

void goBackToToday() {
  showToday();
  RedrawRequested = true;
}

}  // namespace calendar
