/*
 * Steps the shown day back and forth and checks it against std::chrono, worked cases and the rules
 * at year ends. Each test calls startOn, which computes the facts for a date and shows it, then
 * steps and reads ShownDay, RedrawRequested and the backend's beep count. The steps depend on
 * tables and a leap flag that computeToday fills, so it has to run before any of them.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "calendar/calendar.h"
#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "testing/civil_weekdays.h"

namespace calendar {
namespace {

using namespace std::chrono;

using testing_support::kCivilWeekdayNames;

enum class Step { Back, Forward };

// Turning the direction into a value lets the case tables below hold it as data.
void step(Step direction) {
  if (direction == Step::Back) {
    showPreviousDay();
  } else {
    showNextDay();
  }
}

// Puts every field of the record into one string, so a single comparison covers them all and a
// failure prints both days in full. A field added to ShownDayRecord has to be added here too, or
// the comparisons will overlook it.
std::string describe(const ShownDayRecord& d) {
  return std::to_string(d.Month) + "/" + std::to_string(d.DayOfMonth) + " day " +
         std::to_string(d.DayOfYear) + " weekday " + std::to_string(d.WeekdayIndex) + " " +
         d.WeekdayName + " today " + std::to_string(d.IsToday) + " plan " +
         std::to_string(d.PlanDay);
}

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    resetCalendarState();
    platform::console().reset();
    platform::console().attach(backend);
    // resetCalendarState does not touch this flag, so it is cleared separately.
    calendar::RedrawRequested = false;
  }

  // Today is the given date with the given plan day, and it is shown.
  void startOn(int month, int day, int year, int planDay) {
    resetCalendarState();
    Today.Month = month;
    Today.DayOfMonth = day;
    Today.Year = year;
    computeToday();
    // The plan day has to be set before goBackToToday, which copies it into ShownDay with the rest
    // of Today.
    Today.PlanDay = planDay;
    goBackToToday();
    // goBackToToday has just raised the flag; lowering it lets a test see whether its own step
    // raises it.
    calendar::RedrawRequested = false;
  }

  platform::ScriptedBackend backend;
};

// Single steps through a whole year and back, each day checked against the civil calendar.
TEST_F(Navigation, WalksEveryDayOfTheYearBothWays) {
  // Two leap years and two common ones, taking in both ends of the tested range and the century
  // year 2000.
  for (int y : {1988, 1989, 2000, 2099}) {
    SCOPED_TRACE("year " + std::to_string(y));
    const year first{y};
    const int length = first.is_leap() ? 366 : 365;
    // Starting on 1 January with plan day 1 keeps the plan day equal to the day of the year all
    // the way, so expectShown needs only one number.
    startOn(1, 1, y, 1);
    // The values in braces follow the field order of ShownDayRecord, with the day of the month
    // before the month. Both are ints, so a swap would compile.
    const auto expectShown = [&](int dayOfYear) {
      const sys_days day = sys_days{first / January / 1} + days{dayOfYear - 1};
      const year_month_day date{day};
      const unsigned civil = weekday{day}.c_encoding();
      EXPECT_EQ(describe(ShownDay),
                describe(ShownDayRecord{
                    dayOfYear, static_cast<int>(unsigned{date.day()}),
                    static_cast<int>(unsigned{date.month()}), static_cast<int>((civil + 3) % 7),
                    kCivilWeekdayNames[civil], dayOfYear == 1 ? 1 : 0, dayOfYear}));
    };
    // Day 1 is already shown, so the first step must give day 2. The walk back likewise begins at
    // length - 1.
    for (int dayOfYear = 2; dayOfYear <= length; ++dayOfYear) {
      showNextDay();
      ASSERT_TRUE(calendar::RedrawRequested);
      // The flag is lowered after each step so that the next one has to raise it again.
      calendar::RedrawRequested = false;
      expectShown(dayOfYear);
    }
    for (int dayOfYear = length - 1; dayOfYear >= 1; --dayOfYear) {
      showPreviousDay();
      ASSERT_TRUE(calendar::RedrawRequested);
      calendar::RedrawRequested = false;
      expectShown(dayOfYear);
    }
  }
  // Neither walk tries to leave the year, so no step may be refused.
  EXPECT_EQ(backend.beeps(), 0);
}

TEST_F(Navigation, MonthEndsLeapDaysAndWeekdayWraps) {
  struct Case {
    int month, day, year;
    Step direction;
    int toMonth, toDay, toDayOfYear, toWeekday;
    const char* toWeekdayName;
  };
  // In the first case day 61 becomes 60 and the day of the month falls to 0, so the month becomes
  // 2 and the day its length, 29. The same step in 1989 gives 28.
  const Case cases[] = {
      {3, 1, 1988, Step::Back, 2, 29, 60, 4, "Monday"},
      {3, 1, 1989, Step::Back, 2, 28, 59, 5, "Tuesday"},
      {2, 28, 1988, Step::Forward, 2, 29, 60, 4, "Monday"},
      {2, 28, 1989, Step::Forward, 3, 1, 60, 6, "Wednesday"},
      {1, 31, 1990, Step::Forward, 2, 1, 32, 0, "Thursday"},
      {2, 1, 1990, Step::Back, 1, 31, 31, 6, "Wednesday"},
      {4, 30, 1990, Step::Forward, 5, 1, 121, 5, "Tuesday"},
      {5, 1, 1990, Step::Back, 4, 30, 120, 4, "Monday"},
      {12, 30, 1988, Step::Forward, 12, 31, 366, 2, "Saturday"},
      {12, 31, 1989, Step::Back, 12, 30, 364, 2, "Saturday"},
      {1, 7, 1988, Step::Back, 1, 6, 6, 6, "Wednesday"},
      {1, 6, 1988, Step::Forward, 1, 7, 7, 0, "Thursday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + "/" +
                 std::to_string(c.year) + (c.direction == Step::Back ? " back" : " forward"));
    // Plan day 100 is far from both wrap points and plays no part in these cases.
    startOn(c.month, c.day, c.year, 100);
    step(c.direction);
    EXPECT_EQ(ShownDay.Month, c.toMonth);
    EXPECT_EQ(ShownDay.DayOfMonth, c.toDay);
    EXPECT_EQ(ShownDay.DayOfYear, c.toDayOfYear);
    EXPECT_EQ(ShownDay.WeekdayIndex, c.toWeekday);
    EXPECT_EQ(ShownDay.WeekdayName, c.toWeekdayName);
    // Each case moves exactly one day away from today, so the mark must go out.
    EXPECT_EQ(ShownDay.IsToday, 0);
    EXPECT_TRUE(calendar::RedrawRequested);
  }
  EXPECT_EQ(backend.beeps(), 0);
}

// Back wraps only at 0; forward wraps any plan day at or past the year length.
TEST_F(Navigation, PlanDayWraps) {
  struct Case {
    int year;
    int planDay;
    Step direction;
    int toPlanDay;
  };
  // Plan day 1 going back reaches 0 and becomes the year length, 366 or 365. In 1989, plan day 366
  // is not below 365, so forward gives 1, while back simply gives 365.
  const Case cases[] = {
      {1988, 1, Step::Back, 366},      {1989, 1, Step::Back, 365},
      {1988, 365, Step::Forward, 366}, {1989, 365, Step::Forward, 1},
      {1988, 366, Step::Forward, 1},   {1989, 366, Step::Forward, 1},
      {1989, 366, Step::Back, 365},    {1988, 200, Step::Forward, 201},
      {1988, 200, Step::Back, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " plan day " + std::to_string(c.planDay) +
                 (c.direction == Step::Back ? " back" : " forward"));
    // A date in mid-year keeps the step from being refused, so only the plan day is near a limit.
    startOn(7, 1, c.year, c.planDay);
    step(c.direction);
    EXPECT_EQ(ShownDay.PlanDay, c.toPlanDay);
  }
}

// A step out of today's year only beeps: nothing changes and no redraw is asked for.
TEST_F(Navigation, RefusedStepsAtYearEnds) {
  struct Case {
    int month, day, year;
    Step direction;
  };
  const Case cases[] = {
      {1, 1, 1988, Step::Back},
      {1, 1, 1989, Step::Back},
      {12, 31, 1988, Step::Forward},
      {12, 31, 1989, Step::Forward},
  };
  // startOn does not reset the backend, so beeps add up over the cases and are compared with a
  // running count.
  int expectedBeeps = 0;
  for (const Case& c : cases) {
    // Trying both values shows that a refused step neither raises the flag nor drops a redraw
    // already pending.
    for (bool redrawBefore : {false, true}) {
      SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + "/" +
                   std::to_string(c.year) + (c.direction == Step::Back ? " back" : " forward") +
                   (redrawBefore ? " with redraw pending" : ""));
      startOn(c.month, c.day, c.year, 1);
      const std::string before = describe(ShownDay);
      calendar::RedrawRequested = redrawBefore;
      step(c.direction);
      ++expectedBeeps;
      EXPECT_EQ(backend.beeps(), expectedBeeps);
      EXPECT_EQ(describe(ShownDay), before);
      EXPECT_EQ(calendar::RedrawRequested, redrawBefore);
    }
  }
}

TEST_F(Navigation, IsTodayFollowsSingleSteps) {
  startOn(6, 15, 1990, 166);
  // From day 166 the steps lead to 167, 166, 165 and 166, so the mark must come back from either
  // side.
  const Step steps[] = {Step::Forward, Step::Back, Step::Back, Step::Forward};
  const int isToday[] = {0, 1, 0, 1};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    step(steps[i]);
    EXPECT_EQ(ShownDay.IsToday, isToday[i]) << "after step " << i + 1;
  }
  EXPECT_EQ(ShownDay.PlanDay, 166);
}

TEST_F(Navigation, GoBackToTodayRestoresTodayWithItsPlanDay) {
  startOn(6, 15, 1990, 166);
  const std::string todayShown = describe(ShownDay);

  // Today shown already: nothing changes, but the screen is drawn again.
  goBackToToday();
  EXPECT_EQ(describe(ShownDay), todayShown);
  EXPECT_TRUE(calendar::RedrawRequested);

  // Twenty steps lead from 15 June to 5 July, so the return has to restore the month as well as
  // the day.
  for (int i = 0; i < 20; ++i) {
    showNextDay();
  }
  // A reading of another day was marked meanwhile.
  Today.PlanDay = 186;
  // The steps raised the flag, so it is lowered to show that goBackToToday raises it itself.
  calendar::RedrawRequested = false;
  goBackToToday();
  EXPECT_EQ(ShownDay.Month, 6);
  EXPECT_EQ(ShownDay.DayOfMonth, 15);
  EXPECT_EQ(ShownDay.DayOfYear, 166);
  EXPECT_EQ(ShownDay.WeekdayIndex, Today.WeekdayIndex);
  EXPECT_EQ(ShownDay.WeekdayName, "Friday");
  EXPECT_EQ(ShownDay.IsToday, 1);
  EXPECT_EQ(ShownDay.PlanDay, 186);
  EXPECT_TRUE(calendar::RedrawRequested);
  EXPECT_EQ(backend.beeps(), 0);
}

}  // namespace
}  // namespace calendar
