#include "shell/shell.h"

#include <gtest/gtest.h>

#include "calendar/calendar.h"
#include "platform/console.h"
#include "platform/failure_transfer.h"
#include "platform/record_file.h"
#include "screen/day_screen.h"
#include "testing/fixtures.h"
#include "testing/screen_text.h"

namespace shell {
namespace {

using platform::extendedKey;
using platform::KeyCode;
using platform::ScriptedBackend;
using testing_support::TempDir;

const KeyCode kLeft = extendedKey(platform::kScanLeft);
const KeyCode kRight = extendedKey(platform::kScanRight);
const KeyCode kPgUp = extendedKey(platform::kScanPgUp);
const KeyCode kIns = extendedKey(platform::kScanIns);
const KeyCode kEsc{platform::kEscCode};

using testing_support::trimmed;

bool gridIsBlank(const platform::Grid& grid) {
  for (int r = 1; r <= platform::kRows; ++r) {
    if (!trimmed(platform::rowText(grid, r)).empty()) {
      return false;
    }
  }
  return true;
}

bool screenIsBlank() {
  return gridIsBlank(platform::console().grid());
}

class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::closeAllFiles();
    platform::resetSystemDate();
  }
  TempDir dir;
  ScriptedBackend backend;
};

TEST_F(ProgramTest, StartsWithTitleAndPauseThenEndsOnEsc) {
  testing_support::writeNumberedDataFiles();
  backend.typeWhenWaiting({kEsc});
  EXPECT_EQ(testing_support::runProgram(backend, "12/21/2026"), 0);
  ASSERT_EQ(backend.launchLines().size(), 3u);
  EXPECT_EQ(backend.launchLines()[0], "");
  EXPECT_EQ(backend.launchLines()[1], "TOLVENAR  Version 1.2 R");
  ASSERT_EQ(backend.pauses().size(), 1u);
  EXPECT_EQ(backend.pauses()[0].count() / 1000, 549);
  EXPECT_TRUE(screenIsBlank());
  EXPECT_TRUE(backend.toneFinishedBeforeRestore());
  EXPECT_TRUE(backend.restored());
  EXPECT_FALSE(testing_support::fileExists("marker"));
  EXPECT_EQ(calendar::Today.WeekdayName, "Monday");
  EXPECT_EQ(calendar::Today.DayOfYear, 355);
}

// The first screen is drawn before the first key is read; a hang-up while waiting ends the
// program like a signal.
TEST_F(ProgramTest, FirstScreenShowsTodayThenHangUpEnds) {
  testing_support::writeNumberedDataFiles();
  EXPECT_EQ(testing_support::runProgram(backend, "12/21/2026"), 129);
  EXPECT_TRUE(screenIsBlank());
  ASSERT_EQ(backend.presents(), 2);  // the day screen, then the blank screen at the end
  EXPECT_EQ(calendar::ShownDay.PlanDay, 1);
  // ScreensAfterKeys checks the rows of the screen the first wait showed.
}

TEST_F(ProgramTest, NavigationRedrawsAndShowsTheWayBack) {
  testing_support::writeNumberedDataFiles();
  backend.typeWhenWaiting({kRight});
  testing_support::runProgram(backend, "12/21/2026");
  EXPECT_EQ(calendar::ShownDay.DayOfYear, 356);
  EXPECT_EQ(calendar::ShownDay.IsToday, 0);
  EXPECT_EQ(calendar::ShownDay.PlanDay, 2);
  // The first screen, the next day's with the way back to today (rows in ScreensAfterKeys), the
  // blank screen of the end.
  ASSERT_EQ(backend.frames().size(), 3u);
}

// What the screen shows when the keys are used up, as whole rows with the cursor marked "^".
TEST_F(ProgramTest, ScreensAfterKeys) {
  struct Case {
    const char* name;
    const char* date;
    std::vector<KeyCode> keys;
    std::vector<std::pair<int, std::string>> rows;
  };
  const std::string blank = std::string(80, ' ') + "|";
  const Case cases[] = {
      {"the first screen: today's card, its text and the first reading",
       "12/21/2026",
       {},
       {{2, blank},
        {3, "            ┌─────────╫─────────────────────────────────╫──────────┐█           |"},
        {5, "            │  Monday                           December 21, 2026  │█           |"},
        {7, "            │                      DAY #355                        │█           |"},
        {8, "            ├──────────────────────────────────────────────────────┤█           |"},
        {10, "            │  Heading 355                                         │█           |"},
        {12, "            │  Text of day 355.                                    │█           |"},
        {13, "            │                                                      │█           |"},
        {17, "            │             BIBLE READING:  Reading 1                │█           |"},
        {18, "            └──────────────────────────────────────────────────────┘█           |"},
        {19, "            █████████████████████████████████████████████████████████           |"},
        {22, blank},
        {24, "←→  previous/next              Ins  mark reading                      ESC  exit^ |"},
        {25, blank}}},
      {"Right: the next day and the way back to today",
       "12/21/2026",
       {kRight},
       {{5, "            │  Tuesday                          December 22, 2026  │█           |"},
        {7, "            │                      DAY #356                        │█           |"},
        {10, "            │  Heading 356                                         │█           |"},
        {12, "            │  Text of day 356.                                    │█           |"},
        {17, "            │             BIBLE READING:  Reading 2                │█           |"},
        {22, "                            PgUp  Go back to today                              |"},
        {24,
         "←→  previous/next              Ins  mark reading                      ESC  exit^ |"}}},
      {"Right then Left: today again, without the way back",
       "12/21/2026",
       {kRight, kLeft},
       {{5, "            │  Monday                           December 21, 2026  │█           |"},
        {17, "            │             BIBLE READING:  Reading 1                │█           |"},
        {22, blank}}},
      {"Left from 1 March of a leap year: 29 February, the plan wrapped to its last day",
       "3/1/2024",
       {kLeft},
       {{5, "            │  Thursday                         February 29, 2024  │█           |"},
        {7, "            │                      DAY #60                         │█           |"},
        {17, "            │            BIBLE READING:  Reading 366               │█           |"},
        {22, "                            PgUp  Go back to today                              |"}}},
      {"PgUp after marking a later day: today with the marked reading",
       "12/21/2026",
       {kRight, kRight, kIns, kPgUp},
       {{5, "            │  Monday                           December 21, 2026  │█           |"},
        {7, "            │                      DAY #355                        │█           |"},
        {17, "            │             BIBLE READING:  Reading 3                │█           |"},
        {22, blank}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::writeNumberedDataFiles();
    ScriptedBackend keys;
    keys.typeWhenWaiting(c.keys);
    EXPECT_EQ(testing_support::runProgram(keys, c.date), 129);
    // The last frame is the blank screen of the end; the one before it was shown at the end of
    // the keys.
    const std::size_t frames = keys.frames().size();
    ASSERT_GE(frames, 2u);
    const platform::Grid& shown = keys.frames()[frames - 2];
    const platform::Position cursor = keys.cursors()[frames - 2];
    for (const auto& [row, text] : c.rows) {
      EXPECT_EQ(testing_support::screenText(shown, cursor, row, row), text) << "row " << row;
    }
    std::filesystem::remove("marker");
  }
}

// Which keys redraw is seen in what happens to keys typed straight after them: only a drawing
// drops typed-ahead keys.
TEST_F(ProgramTest, OnlyDrawingsDropTypedAheadKeys) {
  struct Case {
    const char* name;
    const char* date;
    std::vector<KeyCode> batch;
    int dayOfYear;
    int beeps;
  };
  const std::vector<KeyCode> ignored = {"\r",
                                        "a",
                                        "4",
                                        extendedKey(72),
                                        extendedKey(80),
                                        extendedKey(81),
                                        extendedKey(71),
                                        extendedKey(79),
                                        extendedKey(83),
                                        extendedKey(59),
                                        std::string("\x1b\x1b", 2)};
  std::vector<KeyCode> ignoredThenRight = ignored;
  ignoredThenRight.push_back(kRight);
  const Case cases[] = {
      {"refused Right at the year's end", "12/31/2026", {kRight, kLeft}, 364, 1},
      {"refused Left on 1 January", "1/1/2026", {kLeft, kRight}, 2, 1},
      {"Ins", "12/21/2026", {kIns, kRight}, 356, 0},
      {"ignored keys", "12/21/2026", ignoredThenRight, 356, 0},
      {"PgUp on today redraws", "12/21/2026", {kPgUp, kRight}, 355, 0},
      {"Right redraws", "12/21/2026", {kRight, kRight}, 356, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::writeNumberedDataFiles();
    ScriptedBackend keys;
    keys.typeBatchWhenWaiting(c.batch);
    testing_support::runProgram(keys, c.date);
    EXPECT_EQ(calendar::ShownDay.DayOfYear, c.dayOfYear);
    EXPECT_EQ(keys.beeps(), c.beeps);
    std::filesystem::remove("marker");
  }
}

// Exactly ten keys are dropped after the first screen: of ten typed ahead none is acted on, of
// eleven the last moves the day, and of twelve one moves it and its redraw drops the other. A
// held-down key moves the day by fewer steps than it repeated.
TEST_F(ProgramTest, TypedAheadKeysAreDiscardedAfterEachDrawing) {
  testing_support::writeNumberedDataFiles();
  const std::pair<int, int> typedAheadAndDay[] = {{10, 152}, {11, 153}, {12, 153}};
  for (const auto& [typed, day] : typedAheadAndDay) {
    SCOPED_TRACE(typed);
    ScriptedBackend keys;
    keys.typeAhead(std::vector<KeyCode>(static_cast<std::size_t>(typed), kRight));
    testing_support::runProgram(keys, "6/1/2026");
    EXPECT_EQ(calendar::ShownDay.DayOfYear, day);
  }

  ScriptedBackend held;
  held.typeBatchWhenWaiting(std::vector<KeyCode>(30, kRight));
  testing_support::runProgram(held, "6/1/2026");
  EXPECT_EQ(calendar::ShownDay.DayOfYear, 152 + 3);
}

// Keys typed while a drawing is being shown on the terminal count as typed after it: the
// discard that follows the drawing drops them, the first screen's included.
TEST_F(ProgramTest, KeysTypedWhileTheScreenIsShownAreDropped) {
  testing_support::writeNumberedDataFiles();
  backend.typeWhilePresenting({kRight, kRight});
  backend.typeWhenWaiting({kLeft});
  testing_support::runProgram(backend, "12/21/2026");
  EXPECT_EQ(calendar::ShownDay.DayOfYear, 354);  // only the Left typed afterwards acted
}

TEST_F(ProgramTest, InsMarksTheShownReadingAndLeavesTheScreen) {
  testing_support::writeNumberedDataFiles();
  backend.typeWhenWaiting({kRight, kRight, kIns, kPgUp});
  testing_support::runProgram(backend, "12/21/2026");
  EXPECT_EQ(testing_support::readFile("marker"), " 3  ");
  EXPECT_EQ(calendar::ShownDay.DayOfYear, 355);
  EXPECT_EQ(calendar::ShownDay.IsToday, 1);
  EXPECT_EQ(calendar::ShownDay.PlanDay, 3);
  // A frame is shown whenever the screen changed: start, Right, Right, PgUp, then the end.
  // Ins leaves the screen as it was, so it adds none.
  // ScreensAfterKeys checks the rows of the screen PgUp showed.
  ASSERT_EQ(backend.frames().size(), 5u);

  ScriptedBackend next;
  testing_support::runProgram(next, "12/21/2026");
  EXPECT_EQ(calendar::Today.PlanDay, 4);
}

TEST_F(ProgramTest, MissingDataReportThenAnyKeyEnds) {
  backend.typeWhenWaiting({kLeft});
  EXPECT_EQ(testing_support::runProgram(backend, "12/21/2026"), 1);
  EXPECT_EQ(screen::MissingData, 1);
  // The report was shown, in the red on black that start-up left in force.
  const char* expected[] = {
      "Sorry, I can't seem to find one of the files which",
      "I need to run this program. I must be able to find these",
      "files:  'splift.pas', and 'readings'.",
      "These files must be in the same directory as tolvenar.exe,",
      "and you must be in that directory when you start the program.",
      "",
      "Press any key to end.",
  };
  ASSERT_GE(backend.frames().size(), 2u);
  const platform::Grid& shown = backend.frames()[backend.frames().size() - 2];
  for (int r = 1; r <= 7; ++r) {
    EXPECT_EQ(trimmed(platform::rowText(shown, r)), expected[r - 1]) << "row " << r;
  }
  EXPECT_EQ(shown[0][0], (platform::Cell{'S', 4, 0}));
  EXPECT_EQ(shown[0][50], (platform::Cell{' ', 4, 0}));  // the text's own trailing blank
  EXPECT_TRUE(gridIsBlank(backend.frames().back()));
  EXPECT_TRUE(screenIsBlank());
  // The empty files that opening created stay; no marker is left.
  EXPECT_EQ(testing_support::readFile("splift.pas"), "");
  EXPECT_EQ(testing_support::readFile("readings"), "");
  EXPECT_FALSE(testing_support::fileExists("marker"));
}

// Met after a step, the report takes the legend-label colours of the screen before it.
TEST_F(ProgramTest, MissingDataAfterAStepUsesLegendColours) {
  testing_support::writeNumberedDataFiles(365);
  backend.typeWhenWaiting({kRight, "x"});
  EXPECT_EQ(testing_support::runProgram(backend, "12/30/2024"), 1);
  const platform::Grid& shown = backend.frames()[backend.frames().size() - 2];
  EXPECT_EQ(trimmed(platform::rowText(shown, 7)), "Press any key to end.");
  EXPECT_EQ(shown[0][0], (platform::Cell{'S', 10, 0}));
}

TEST_F(ProgramTest, DateAnswerRefusedEndsThroughTheFailureReport) {
  testing_support::writeNumberedDataFiles();
  backend.typeWhenWaiting({"1", "3", "/", "0", "1", "/", "8", "8", "\r", "z"});
  EXPECT_EQ(testing_support::runProgram(backend, "12/31/1987"), 1);
  const platform::Grid& shown = backend.frames()[backend.frames().size() - 2];
  EXPECT_EQ(trimmed(platform::rowText(shown, 1)),
            "Please notify the author of the following error:");
  EXPECT_EQ(trimmed(platform::rowText(shown, 2)), " 5  at line  0");
  EXPECT_TRUE(screenIsBlank());
}

// The reports of the failure handler: their rows, and the number form " 53  at line  0 ".
TEST(FailureReports, TextsAndRows) {
  struct ReportCase {
    int code;
    std::vector<std::pair<int, std::string>> rows;
  };
  const ReportCase cases[] = {
      {53,
       {{1, "Please notify the author of the following error:"},
        {2, " 53  at line  0 "},
        {3, "List the equipment that you are using."},
        {4, ""},
        {5, "Press any key to end program."},
        {6, ""}}},
      {70,
       {{9, ""},
        {10, "DO NOT WRITE-PROTECT YOUR TOLVENAR DISK.  Please remove"},
        {11, "the tab and run the program again."},
        {12, ""},
        {13, "Press any key to end program."},
        {14, ""}}},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptedBackend backend;
    platform::console().reset();
    platform::console().attach(backend);
    platform::console().clearScreen();
    platform::console().setColor(10, 0);
    backend.typeWhenWaiting({kRight});
    try {
      handleFailure(platform::PlatformError{c.code, 0, 0});
      ADD_FAILURE() << "handleFailure returned";
    } catch (const platform::ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    ASSERT_EQ(backend.frames().size(), 2u);
    const platform::Grid& shown = backend.frames()[0];
    for (const auto& [r, text] : c.rows) {
      std::string line = platform::rowText(shown, r);
      EXPECT_EQ(line.substr(0, text.size()), text) << "row " << r;
      EXPECT_EQ(trimmed(line.substr(text.size())), "") << "row " << r;
    }
    EXPECT_EQ(platform::cellAt(shown, c.rows[1].first - 1, 0).foreground, 10);
    // The key that ends the report is left unread, and the screen is blank at the end.
    EXPECT_EQ(backend.keysWaiting(), 0u);
    EXPECT_EQ(platform::console().readKey(), kRight);
    EXPECT_TRUE(gridIsBlank(backend.frames()[1]));
  }
}

// A failure inside the handler, or before it is installed, gets the last-resort report.
TEST(FailureTransfer, UnhandledFailuresEndWithTheErrorLine) {
  struct Case {
    const char* name;
    void (*body)();
    const char* report;
  };
  const Case cases[] = {
      {"before the handler", [] { platform::raisePlatformError(5); }, "Error 5  at pgm-ctr: "},
      {"inside the handler",
       [] {
         platform::setErrorHandler(
             [](const platform::PlatformError&) { platform::raisePlatformError(51); });
         platform::raisePlatformError(53);
       },
       "Error 51  at pgm-ctr: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBackend backend;
    resetProgramState();
    platform::console().reset();
    platform::console().attach(backend);
    platform::console().clearScreen();
    try {
      platform::runWithFailureTransfer(c.body);
    } catch (const platform::ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    ASSERT_EQ(backend.afterEndLines().size(), 1u);
    const std::string& line = backend.afterEndLines()[0];
    EXPECT_EQ(line.rfind(c.report, 0), 0u) << line;
    EXPECT_EQ(trimmed(platform::console().rowText(2)).substr(0, 5), "Error");
    EXPECT_EQ(platform::console().cell(2, 1).foreground, 7);
    EXPECT_TRUE(backend.restored());
  }
  resetProgramState();
}

// Before the screen is taken the report goes to the terminal as it stands, once.
TEST(FailureTransfer, EarlyFailureIsReportedOnTheLaunchTerminal) {
  ScriptedBackend backend;
  resetProgramState();
  platform::console().reset();
  platform::console().attach(backend);
  EXPECT_THROW(platform::runWithFailureTransfer([] { platform::raisePlatformError(5); }),
               platform::ProgramEnd);
  ASSERT_EQ(backend.launchLines().size(), 2u);
  EXPECT_EQ(backend.launchLines()[1].rfind("Error 5  at pgm-ctr: ", 0), 0u);
  EXPECT_TRUE(backend.afterEndLines().empty());
  EXPECT_FALSE(backend.screenTaken());
  EXPECT_TRUE(backend.restored());
}

}  // namespace
}  // namespace shell
