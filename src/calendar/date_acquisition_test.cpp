/*
 * Runs acquireToday against a system date set by the test and a console fed with scripted keys. A
 * date from 1988 on goes straight into Today; an earlier one brings up a message and a prompt, and
 * the typed answer becomes the system date, which is then read again. The recording backend keeps
 * what the screen showed at each present, so the prompt can be examined after the call has cleared
 * it. The fixture resets calendar, system date and console before each test, because all three
 * outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/scripted_backend.h"
#include "platform/system_date.h"
#include "testing/screen_text.h"

namespace calendar {
namespace {

// Keeps a copy of the screen each time the program waits for a key.
class RecordingBackend : public platform::ScriptedBackend {
 public:
  // The grid is held by value, so clearing the screen later does not change a shot already taken.
  struct Shot {
    platform::Grid grid;
    platform::Position cursor;
  };
  // The base version still runs, so the scripted backend's own handling of a present is kept and
  // only the copy is added.
  void present(const platform::Grid& grid, platform::Position cursor) override {
    ScriptedBackend::present(grid, cursor);
    shots.push_back({grid, cursor});
  }
  std::vector<Shot> shots;
};

using testing_support::rowCodes;

// One key per character, then Enter.
std::vector<platform::KeyCode> typed(const std::string& answer) {
  // An empty answer yields the Enter key alone, which is how the refused empty answer is typed.
  std::vector<platform::KeyCode> keys;
  for (char ch : answer) {
    keys.push_back(platform::KeyCode(1, ch));
  }
  keys.push_back("\r");
  return keys;
}

// The prompt is 40 characters long, which puts the cursor at column 41 for the answer. The "? " at
// its end is not in the text acquireToday passes to readLine.
const char* const kPrompt = "mm/dd/yyyy for the year 2000 or later ? ";

class AcquireToday : public ::testing::Test {
 protected:
  void SetUp() override {
    resetCalendarState();
    platform::resetSystemDate();
    platform::console().reset();
    platform::console().attach(backend);
  }
  // A date set by one test must not reach later tests in the same process.
  void TearDown() override { platform::resetSystemDate(); }

  // Start-up leaves a blank screen in red on black before the date is asked for.
  void blankRedScreen() {
    // The colour is set before clearing because the blanks take the colour in force; the cell
    // checks expect 4 on 0 even where nothing was written.
    platform::console().setColor(4, 0);
    platform::console().clearScreen();
  }

  // The clock-not-set message and the prompt, as the screen shows them while the program waits.
  void expectMessageAndPrompt(const RecordingBackend::Shot& shot) {
    const std::string lines[] = {
        "Your clock chip does not seem to be set.",
        "This program works best if the date is set in a batch file from which",
        "this program is called.",
    };
    // Each line is padded to 80 columns, so the comparison also shows that nothing stands to the
    // right of the text.
    for (int row = 1; row <= 3; ++row) {
      const std::string& line = lines[row - 1];
      EXPECT_EQ(rowCodes(shot.grid, row, 1, 80), line + std::string(80 - line.size(), ' '));
    }
    // These rows stay blank because askForDate moves from the message straight to row 10.
    for (int row = 4; row <= 9; ++row) {
      EXPECT_EQ(rowCodes(shot.grid, row, 1, 80), std::string(80, ' ')) << "row " << row;
    }
    const std::string enter = "Enter today's date in the form mm/dd/yy or in the form";
    EXPECT_EQ(rowCodes(shot.grid, 10, 1, 80), enter + std::string(80 - enter.size(), ' '));
    // Only the 40 prompt columns are compared; what follows them is the answer, which the tests
    // check themselves.
    EXPECT_EQ(rowCodes(shot.grid, 11, 1, 40), kPrompt);
    // Everything written stands in the colour in force.
    for (int row = 1; row <= 11; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // Rows and columns count from 1 here and in cursor positions, but cellAt counts from 0.
        const platform::Cell& cell = platform::cellAt(shot.grid, row - 1, column - 1);
        ASSERT_TRUE(cell.foreground == 4 && cell.background == 0)
            << "row " << row << " column " << column;
      }
    }
  }

  RecordingBackend backend;
};

TEST_F(AcquireToday, SetClockGivesTodayWithoutTouchingTheScreen) {
  struct Case {
    const char* systemDate;
    int month, day, year;
    const char* yearText;
  };
  const Case cases[] = {
      {"1/1/1988", 1, 1, 1988, "1988"},
      {"12/31/2099", 12, 31, 2099, "2099"},
      {"7/4/2026", 7, 4, 2026, "2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systemDate);
    // Several cases share one test body, so SetUp is called again for each; otherwise Today could
    // still hold the previous case's date.
    SetUp();
    platform::setSystemDate(c.systemDate);
    acquireToday();
    EXPECT_EQ(Today.Month, c.month);
    EXPECT_EQ(Today.DayOfMonth, c.day);
    EXPECT_EQ(Today.Year, c.year);
    EXPECT_EQ(Today.YearText, c.yearText);
    // A year of 1988 or later returns on the first pass of the loop, before askForDate can touch
    // the console.
    EXPECT_EQ(backend.presents(), 0);
    EXPECT_FALSE(platform::console().screenTaken());
    EXPECT_TRUE(platform::console().grid() == platform::Grid{});
    EXPECT_EQ(platform::console().cursor(), (platform::Position{1, 1}));
  }
}

TEST_F(AcquireToday, UnsetClockAsksAndSetsTheDate) {
  // This is the last date still taken as an unset clock: setSystemDate accepts it, but its year is
  // below 1988.
  platform::setSystemDate("12/31/1987");
  blankRedScreen();
  // The keys are queued before the call because acquireToday does not return until it has a usable
  // date or an error is raised.
  backend.typeWhenWaiting(typed("1/1/88"));
  acquireToday();

  // The assertion is fatal because shots 0 and 1 are indexed below.
  ASSERT_GE(backend.shots.size(), 2u);
  expectMessageAndPrompt(backend.shots[0]);
  EXPECT_EQ(backend.shots[0].cursor, (platform::Position{11, 41}));
  // The first typed character lands on row 11, column 41.
  EXPECT_EQ(backend.shots[1].grid[10][40].code, '1');
  EXPECT_EQ(backend.shots[1].cursor, (platform::Position{11, 42}));

  EXPECT_EQ(Today.Month, 1);
  EXPECT_EQ(Today.DayOfMonth, 1);
  EXPECT_EQ(Today.Year, 1988);
  EXPECT_EQ(Today.YearText, "1988");
  // The date comes back zero-padded with a four-digit year. acquireToday depends on that fixed
  // width, as it cuts month, day and year at offsets 0, 3 and 6.
  EXPECT_EQ(platform::getSystemDate(), "01-01-1988");
  // The screen is cleared again, still in the colour in force.
  platform::Grid blank;
  for (auto& row : blank) {
    row.fill(platform::Cell{32, 4, 0});
  }
  EXPECT_TRUE(platform::console().grid() == blank);
  EXPECT_EQ(platform::console().cursor(), (platform::Position{1, 1}));
}

TEST_F(AcquireToday, AnswerFormsForChristmas1990) {
  // These answers cover a two-digit year, dashes, mixed separators, leading blanks, and extra text
  // after a comma or a blank; all must give the same date.
  for (const char* answer :
       {"12/25/90", "12-25-1990", "12/25-90", "  12/25/1990,x", "12/25/90 x"}) {
    SCOPED_TRACE(answer);
    SetUp();
    platform::setSystemDate("12/31/1987");
    blankRedScreen();
    backend.typeWhenWaiting(typed(answer));
    acquireToday();
    EXPECT_EQ(Today.Month, 12);
    EXPECT_EQ(Today.DayOfMonth, 25);
    EXPECT_EQ(Today.Year, 1990);
    EXPECT_EQ(Today.YearText, "1990");
    // acquireToday fills only the date fields, so the weekday needs this call: day 731 + 359 =
    // 1090, which leaves 5 when divided by 7, Tuesday.
    computeToday();
    EXPECT_EQ(Today.WeekdayName, "Tuesday");
  }
}

// An accepted year before 1988 is not a failure: the message and the prompt come again.
TEST_F(AcquireToday, AcceptedEarlyYearAsksAgain) {
  platform::setSystemDate("12/31/1987");
  blankRedScreen();
  // This answer is accepted as 1985, so the loop reads the date back, finds it below 1988 and asks
  // again; the second answer ends it.
  backend.typeWhenWaiting(typed("1/1/85"));
  backend.typeWhenWaiting(typed("3/1/1992"));
  acquireToday();

  std::vector<const RecordingBackend::Shot*> prompts;
  for (const auto& shot : backend.shots) {
    // The cursor stands at column 41 only until a character is typed, so this picks the fresh
    // prompts out of the shots. The stored pointers stay valid because no shot is added after
    // acquireToday returns.
    if (shot.cursor == platform::Position{11, 41}) {
      prompts.push_back(&shot);
    }
  }
  ASSERT_EQ(prompts.size(), 2u);
  for (const auto* shot : prompts) {
    expectMessageAndPrompt(*shot);
    // The first answer is gone from the second prompt's line.
    EXPECT_EQ(rowCodes(shot->grid, 11, 41, 80), std::string(40, ' '));
    EXPECT_EQ(rowCodes(shot->grid, 12, 1, 80), std::string(80, ' '));
  }
  EXPECT_EQ(Today.Month, 3);
  EXPECT_EQ(Today.DayOfMonth, 1);
  EXPECT_EQ(Today.Year, 1992);
}

// A refused answer raises code 5 to the caller; there is no second chance.
TEST_F(AcquireToday, RefusedAnswerRaisesCodeFive) {
  // The refused answers are a month 13, an empty line, a two-digit year 00, dots as separators, a
  // quoted date and 30 February.
  for (const char* answer : {"13/01/88", "", "1/1/00", "12.25.88", "\"12/25/1990\"", "2/30/1988"}) {
    SCOPED_TRACE(std::string("answer [") + answer + "]");
    SetUp();
    platform::setSystemDate("12/31/1987");
    blankRedScreen();
    backend.typeWhenWaiting(typed(answer));
    // Starting from 0 makes the check below fail if acquireToday returns without raising anything.
    int code = 0;
    try {
      acquireToday();
    } catch (const platform::PlatformError& error) {
      code = error.code;
    }
    EXPECT_EQ(code, 5);
    EXPECT_EQ(platform::getSystemDate(), "12-31-1987");
    // Today is assigned only once a year has passed the 1988 test, so after an error it still
    // holds the values from the reset.
    EXPECT_EQ(Today.Year, 0);
    EXPECT_TRUE(Today.YearText.empty());
  }
}

}  // namespace
}  // namespace calendar
