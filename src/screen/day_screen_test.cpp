#include "screen/day_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calendar/calendar.h"
#include "data/data_files.h"
#include "platform/console.h"
#include "platform/failure_transfer.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "platform/scripted_backend.h"
#include "testing/files.h"
#include "testing/records.h"
#include "testing/screen_text.h"

namespace {

using testing_support::dayRecord;
using testing_support::readingRecord;
using testing_support::TempDir;
using testing_support::writeFile;

struct Day {
  int month;
  int dayOfMonth;
  int dayOfYear;
  const char* weekday;
  int isToday;
  int planDay;
};

// ---- Pictures of the screen ----

using Picture = std::vector<std::string>;

// Each row as glyphs with "|" after column 80, so trailing blanks stay visible in the fixtures.
Picture glyphPicture() {
  Picture rows;
  for (int row = 1; row <= platform::kRows; ++row) {
    rows.push_back(platform::console().rowText(row) + "|");
  }
  return rows;
}

using Legend = std::map<std::pair<int, int>, char>;

// Each cell as the legend's letter for its colour pair; "?" for a pair the legend lacks.
Picture colourPicture(const Legend& legend) {
  Picture rows;
  for (int row = 1; row <= platform::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= platform::kColumns; ++column) {
      const platform::Cell& cell = platform::console().cell(row, column);
      auto found = legend.find({cell.foreground, cell.background});
      line += found == legend.end() ? '?' : found->second;
    }
    rows.push_back(line + "|");
  }
  return rows;
}

std::filesystem::path testdataPath(const std::string& name) {
  return std::filesystem::path(TOLVENAR_SOURCE_DIR) / "src/screen/testdata" / name;
}

// A fixture file: header lines, then the 25 rows of the screen.
struct Fixture {
  std::vector<std::string> header;
  Picture rows;
};

Fixture readFixture(const std::string& name) {
  std::ifstream in(testdataPath(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  Fixture fixture;
  // A new fixture holds only its header until make goldens adds the rows.
  const std::size_t headerLines = lines.size() >= 25 ? lines.size() - 25 : lines.size();
  fixture.header.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(headerLines));
  fixture.rows.assign(lines.begin() + static_cast<std::ptrdiff_t>(headerLines), lines.end());
  return fixture;
}

// The legend of a colour fixture: header lines of the form "# X = 15 on 1".
Legend readLegend(const std::vector<std::string>& header) {
  Legend legend;
  for (const std::string& line : header) {
    char letter = 0;
    int foreground = 0;
    int background = 0;
    if (std::sscanf(line.c_str(), "# %c = %d on %d", &letter, &foreground, &background) == 3) {
      legend[{foreground, background}] = letter;
    }
  }
  return legend;
}

// Equal, or the rows that differ with both versions.
testing::AssertionResult samePicture(const Picture& expected, const Picture& actual) {
  if (expected == actual) {
    return testing::AssertionSuccess();
  }
  std::ostringstream differences;
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(missing)";
    const std::string got = i < actual.size() ? actual[i] : "(missing)";
    if (want != got) {
      differences << "\nrow " << i + 1 << "\n  expected: " << want << "\n  actual:   " << got;
    }
  }
  return testing::AssertionFailure() << differences.str();
}

// TOLVENAR_UPDATE_GOLDENS=1 (make goldens) writes the fixtures from the screen drawn instead of
// comparing them, so that a meant change of the drawing is taken in by a run, not by hand.
bool updatingGoldens() {
  const char* update = std::getenv("TOLVENAR_UPDATE_GOLDENS");
  return update != nullptr && std::string(update) == "1";
}

// Rewrites a fixture with its header and the given rows, if they differ from its own.
void updateFixture(const std::string& name, const Fixture& fixture, const Picture& rows) {
  if (fixture.rows == rows) {
    return;
  }
  std::ofstream out(testdataPath(name), std::ios::trunc);
  for (const std::string& line : fixture.header) {
    out << line << '\n';
  }
  for (const std::string& line : rows) {
    out << line << '\n';
  }
  out.close();
  ASSERT_TRUE(out) << "could not write " << testdataPath(name);
  std::printf("updated %s\n", testdataPath(name).c_str());
}

// A colour pair the legend lacks gets the first free letter and a legend line to describe it.
void extendLegend(Fixture& colours, Legend& legend) {
  const std::string letters = "ABCDEGHIJLMNOPQRUVWXZabcdefhijlmnopqstuvxyz0123456789";
  for (const auto& row : platform::console().grid()) {
    for (const platform::Cell& cell : row) {
      const std::pair<int, int> pair{cell.foreground, cell.background};
      if (legend.count(pair) != 0) {
        continue;
      }
      const auto free = std::find_if(letters.begin(), letters.end(), [&](char letter) {
        return std::none_of(legend.begin(), legend.end(),
                            [&](const auto& entry) { return entry.second == letter; });
      });
      ASSERT_NE(free, letters.end()) << "no letter left for the legend";
      legend[pair] = *free;
      std::string line = std::string("# ") + *free + " = " + std::to_string(pair.first) + " on " +
                         std::to_string(pair.second);
      line.resize(16, ' ');
      colours.header.push_back(line + "(new: say what it is)");
    }
  }
}

void expectScreenMatches(const std::string& name) {
  const Fixture glyphs = readFixture(name + ".screen");
  Fixture colours = readFixture(name + ".colours");
  Legend legend = readLegend(colours.header);
  if (updatingGoldens()) {
    updateFixture(name + ".screen", glyphs, glyphPicture());
    extendLegend(colours, legend);
    updateFixture(name + ".colours", colours, colourPicture(legend));
    return;
  }
  ASSERT_EQ(glyphs.rows.size(), 25u) << "fixture " << name << ".screen";
  EXPECT_TRUE(samePicture(glyphs.rows, glyphPicture())) << "characters of " << name;

  ASSERT_EQ(colours.rows.size(), 25u) << "fixture " << name << ".colours";
  ASSERT_FALSE(legend.empty()) << "fixture " << name << ".colours has no legend";
  EXPECT_TRUE(samePicture(colours.rows, colourPicture(legend))) << "colours of " << name;
}

// The codes of cells from..to of a row, as a text.
std::string cellCodes(int row, int from, int to) {
  return testing_support::rowCodes(platform::console().grid(), row, from, to);
}

// ---- Set-up ----

class DayScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::console().reset();
    platform::console().attach(backend_);
    platform::resetFailureHandling();
    screen::MissingData = 0;
    const char* names[] = {"",     "January", "February",  "March",   "April",    "May",     "June",
                           "July", "August",  "September", "October", "November", "December"};
    for (std::size_t i = 0; i < calendar::MonthNames.size(); ++i) {
      calendar::MonthNames[i] = names[i];
    }
    calendar::Today.YearText = "1988";
    // A colour display, and the colour in force at the first drawing, as start-up leaves them.
    screen::setColourScheme(false);
  }
  void TearDown() override { platform::closeAllFiles(); }

  static void show(const Day& day) {
    calendar::ShownDay.Month = day.month;
    calendar::ShownDay.DayOfMonth = day.dayOfMonth;
    calendar::ShownDay.DayOfYear = day.dayOfYear;
    calendar::ShownDay.WeekdayName = day.weekday;
    calendar::ShownDay.IsToday = day.isToday;
    calendar::ShownDay.PlanDay = day.planDay;
  }

  // Data files in which the shown day and plan day hold the given records, opened as at start-up.
  static void writeDataFiles(const Day& day, const std::string& dayEntry,
                             const std::string& readingEntry) {
    std::string days;
    for (int n = 1; n < day.dayOfYear; ++n) {
      days += dayRecord("Another day.", "Another heading");
    }
    writeFile("splift.pas", days + dayEntry);
    std::string readings;
    for (int n = 1; n < day.planDay; ++n) {
      readings += readingRecord("Genesis 1");
    }
    writeFile("readings", readings + readingEntry);
    data::openDayFile();
    data::openReadingFile();
  }

  TempDir dir_;
  platform::ScriptedBackend backend_;
};

const Day kSeptember30{9, 30, 274, "Friday", 0, 42};
const Day kMay1{5, 1, 122, "Sunday", 1, 7};

// ---- Golden screens ----

// The day screens kept whole in testdata/NAME.screen and NAME.colours.
TEST_F(DayScreenTest, MatchesGoldenScreens) {
  struct Golden {
    const char* name;
    bool monochrome;
    Day day;
    const char* text;
    const char* heading;
    const char* reference;
    int foregroundAfter;  // the colour in force once the screen is drawn, on background 0
  };
  const char* quietHour =
      "Be still and know that the quiet hour of the morning is a gift; use it well, and the whole "
      "day will follow in its light and in its peace.";
  const Golden goldens[] = {
      // A colour display, a highlighted day other than today, a four-line text and a reference
      // that fills its field.
      {"colour_highlighted", false, kSeptember30, quietHour, "Quiet hours*  not shown",
       "1 Chronicles 29:1-30", 10},
      // The same on a monochrome display: the text lines and the way back to today keep their
      // colours (they have no monochrome variant), everything else is plain.
      {"monochrome_highlighted", true, kSeptember30, quietHour, "Quiet hours*  not shown",
       "1 Chronicles 29:1-30", 7},
      // A monochrome display showing today, not highlighted: no shadow, no back-to-today legend.
      {"monochrome_today", true, kMay1,
       "A new month begins. Whatever the last one held, this morning is fresh, and the reading "
       "waits for you as it did yesterday.",
       "Morning light", "Psalm 23", 7},
  };
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.name);
    TempDir caseDir;
    screen::setColourScheme(golden.monochrome);
    show(golden.day);
    writeDataFiles(golden.day, dayRecord(golden.text, golden.heading),
                   readingRecord(golden.reference));

    ASSERT_EQ(screen::drawDayScreen(), screen::Drawing::Drawn);

    expectScreenMatches(golden.name);
    EXPECT_EQ(platform::console().cursor(), (platform::Position{24, 80}));
    EXPECT_EQ(platform::console().foreground(), golden.foregroundAfter);
    EXPECT_EQ(platform::console().background(), 0);
    EXPECT_EQ(screen::MissingData, 0);
    platform::closeAllFiles();
  }
}

// ---- Placement by length ----

// The date ends on column 65 and the reading line is centred, rounding an odd length down; the
// day number starts on column 36 whatever its length.
TEST_F(DayScreenTest, PlacesLengthDependentTexts) {
  struct Case {
    const char* name;
    Day day;
    const char* reference;
    int row;
    int column;
    std::string text;
  };
  const Case cases[] = {
      {"1 May", {5, 1, 122, "Sunday", 1, 1}, "Mark 1", 5, 55, "May 1, 1988"},
      {"30 September", {9, 30, 274, "Friday", 1, 1}, "Mark 1", 5, 48, "September 30, 1988"},
      {"5 January", {1, 5, 5, "Tuesday", 1, 1}, "Mark 1", 5, 51, "January 5, 1988"},
      {"day 1", {1, 1, 1, "Friday", 1, 1}, "Mark 1", 7, 36, "DAY #1"},
      {"day 366", {12, 31, 366, "Saturday", 1, 1}, "Mark 1", 7, 36, "DAY #366"},
      {"empty reference", {1, 1, 1, "Friday", 1, 1}, "", 17, 32, "BIBLE READING:  "},
      {"7-character reference",
       {1, 1, 1, "Friday", 1, 1},
       "Mark 16",
       17,
       28,
       "BIBLE READING:  Mark 16"},
      {"reference with inner and leading blanks",
       {1, 1, 1, "Friday", 1, 1},
       " Acts  2",
       17,
       28,
       "BIBLE READING:   Acts  2"},
      {"20-character reference",
       {1, 1, 1, "Friday", 1, 1},
       "1 Chronicles 29:1-30",
       17,
       22,
       "BIBLE READING:  1 Chronicles 29:1-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    screen::setColourScheme(false);
    show(c.day);
    writeDataFiles(c.day, dayRecord("Text.", "Heading"), readingRecord(c.reference));

    ASSERT_EQ(screen::drawDayScreen(), screen::Drawing::Drawn);

    const int last = c.column + static_cast<int>(c.text.size()) - 1;
    EXPECT_EQ(cellCodes(c.row, c.column, last), c.text);
    // Blank card on both sides, so the text is neither shifted nor longer.
    EXPECT_EQ(cellCodes(c.row, c.column - 1, c.column - 1), " ");
    EXPECT_EQ(cellCodes(c.row, last + 1, last + 1), " ");
    platform::closeAllFiles();
  }
}

// A heading without a mark is written whole, its trailing blanks in the text colour.
TEST_F(DayScreenTest, UnmarkedHeadingKeepsItsTrailingBlanks) {
  show(kSeptember30);
  writeDataFiles(kSeptember30, dayRecord("Text.", "Beyond column twenty: * is no mark"),
                 readingRecord("Mark 1"));

  ASSERT_EQ(screen::drawDayScreen(), screen::Drawing::Drawn);

  EXPECT_EQ(cellCodes(10, 16, 55),
            testing_support::padded("Beyond column twenty: * is no mark", 40));
  for (int column = 16; column <= 55; ++column) {
    EXPECT_EQ(platform::console().cell(10, column).foreground, 15) << "column " << column;
  }
  EXPECT_EQ(platform::console().cell(10, 56).foreground, 12);
  EXPECT_EQ(platform::console().cell(12, 16).foreground, 15) << "text lines not highlighted";
}

// A fourth line of up to 65 characters is drawn whole from column 16, across the frame; one of 66
// or more does not fit into the row and the console starts it on column 1 of the next row.
TEST_F(DayScreenTest, LongFourthLineFollowsTheFitRule) {
  struct Case {
    int thirdBreak;  // the first two break at 40 and 70
    int row;
    int column;
  };
  const Case cases[] = {{95, 15, 16}, {94, 16, 1}};
  for (const Case& c : cases) {
    std::string text(160, 'x');
    text[39] = text[69] = text[static_cast<std::size_t>(c.thirdBreak - 1)] = ' ';
    const std::string fourth = text.substr(static_cast<std::size_t>(c.thirdBreak));
    SCOPED_TRACE(std::to_string(fourth.size()) + " characters");
    TempDir caseDir;
    screen::setColourScheme(false);
    show(kSeptember30);
    writeDataFiles(kSeptember30, dayRecord(text, "Heading"), readingRecord("Mark 1"));

    ASSERT_EQ(screen::drawDayScreen(), screen::Drawing::Drawn);

    EXPECT_EQ(cellCodes(c.row, c.column, c.column + static_cast<int>(fourth.size()) - 1), fourth);
    if (c.row == 16) {
      EXPECT_EQ(cellCodes(15, 14, 67), std::string(54, ' ')) << "row 15 keeps the blank card";
    }
    platform::closeAllFiles();
  }
}

// ---- Absent entries ----

// An absent entry ends the drawing on the cleared screen, for the caller's missing-data report in
// the colour in force before the call: no element of the day screen is drawn first.
TEST_F(DayScreenTest, AbsentEntryStopsOnTheClearedScreen) {
  struct Case {
    const char* name;
    std::string days;
    std::string readings;  // empty: "readings" is not opened, so reading it would fail
    Day day;
  };
  const std::string day = dayRecord("Text.", "Heading");
  std::string headingWithCode0 = dayRecord("A complete text.", "Heading");
  headingWithCode0[160] = '\0';
  const Case cases[] = {
      {"day heading begins with code 0", headingWithCode0, "", {1, 1, 1, "Friday", 1, 1}},
      {"day beyond the end of the file", day, "", {1, 2, 2, "Saturday", 1, 1}},
      {"reading beyond the end of the file",
       day,
       readingRecord("Mark 1"),
       {1, 1, 1, "Friday", 1, 2}},
      {"reading with code 0 in its third character",
       day,
       std::string("Ma\0k 1", 6) + "      ",
       {1, 1, 1, "Friday", 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    platform::ScriptedBackend backend;
    platform::console().reset();
    platform::console().attach(backend);
    platform::console().setColor(4, 0);
    screen::MissingData = 0;
    show(c.day);
    writeFile("splift.pas", c.days);
    data::openDayFile();
    if (!c.readings.empty()) {
      writeFile("readings", c.readings);
      data::openReadingFile();
    }

    EXPECT_EQ(screen::drawDayScreen(), screen::Drawing::EntryMissing);

    EXPECT_EQ(screen::MissingData, 1);
    // Every cell is a blank in the colour in force before the call, which is still in force.
    for (const auto& row : platform::console().grid()) {
      for (const platform::Cell& cell : row) {
        ASSERT_EQ(cell, (platform::Cell{' ', 4, 0}));
      }
    }
    EXPECT_EQ(platform::console().foreground(), 4);
    EXPECT_EQ(platform::console().background(), 0);
    platform::closeAllFiles();
  }
  platform::console().reset();
  platform::console().attach(backend_);
}

}  // namespace
