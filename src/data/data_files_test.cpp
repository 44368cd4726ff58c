/*
 * Checks how fixed-length record fields are interpreted and how the day, reading and marker files
 * are read and written. The earlier tests pass strings straight to the helpers. The later ones
 * write small files with a TempDir in place, run the real open, read, load or mark calls, and
 * compare the returned fields, the plan day or the bytes left on disk. Loading and marking meet in
 * calendar state: loading sets both ShownDay and Today, while marking writes ShownDay's plan day
 * and copies it to Today.
 */
#include "data/data_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "calendar/calendar.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "testing/files.h"
#include "testing/records.h"

namespace data {
namespace {

using testing_support::dayRecord;
using testing_support::readingRecord;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(AbsentRecord, LooksAtTheFirstThreeCharacters) {
  EXPECT_FALSE(isAbsentRecord("abc"));
  // The explicit length keeps the code 0 in the string; without it the literal would end there.
  // One code 0 among the first three characters is enough, while a fourth character of code 0 does
  // not count.
  EXPECT_TRUE(isAbsentRecord(std::string("\0bc", 3)));
  EXPECT_TRUE(isAbsentRecord(std::string("ab\0", 3)));
  EXPECT_FALSE(isAbsentRecord(std::string("abc\0", 4)));
  EXPECT_TRUE(isAbsentRecord(std::string(20, '\0')));
}

TEST(HighlightMark, HighestMarkWithinTwentyCounts) {
  struct Case {
    std::string heading;
    std::string shown;
    bool highlighted;
  };
  const std::string plain = testing_support::padded("Morning light", 40);
  // The last '*' within the first 20 characters wins, and the text is cut just before it, so
  // "ab*defgh*jk" keeps its first star. The final two cases fix the limit: a star at index 19
  // counts, one at index 20 is ordinary text.
  const Case cases[] = {
      {plain, plain, false},
      {testing_support::padded("*Hope", 40), "", true},
      {testing_support::padded("ab*defgh*jk", 40), "ab*defgh", true},
      {testing_support::padded(std::string(20, 'x') + "*", 40),
       testing_support::padded(std::string(20, 'x') + "*", 40), false},
      {testing_support::padded(std::string(19, 'y') + "*", 40), std::string(19, 'y'), true},
  };
  for (const Case& c : cases) {
    ShownHeading shown = findHighlightMark(c.heading);
    EXPECT_EQ(shown.text, c.shown) << c.heading;
    EXPECT_EQ(shown.Highlighted, c.highlighted) << c.heading;
  }
}

TEST(ReadingRef, TrailingBlanksGo) {
  EXPECT_EQ(trimReadingRef(std::string(20, ' ')), "");
  EXPECT_EQ(trimReadingRef(readingRecord("  Gen 1-3")), "  Gen 1-3");
  EXPECT_EQ(trimReadingRef("Revelation 19-22 xyz"), "Revelation 19-22 xyz");
  // Only blanks are trimmed, and only at the end: the code 0 stops the trimming, so 7 characters
  // become 5.
  EXPECT_EQ(trimReadingRef(std::string("Ps 1\0  ", 7)), std::string("Ps 1\0", 5));
}

TEST(LastReadPlanDay, TextForm) {
  // The number brings its own leading blank and is then filled to four characters, which 366 uses
  // up entirely.
  EXPECT_EQ(lastReadPlanDayText(5), std::string("\x20\x35\x20\x20"));
  EXPECT_EQ(lastReadPlanDayText(42), " 42 ");
  EXPECT_EQ(lastReadPlanDayText(366), " 366");
}

TEST(LastReadPlanDay, NextPlanDay) {
  struct Case {
    std::string field;
    int planDay;
  };
  // The expected day is the parsed number plus one, or 1 when that falls outside 1..366. Parsing
  // stops at the first character that is no digit, so " 7" followed by code 0 gives 8 and "x12 "
  // counts as 0. " 999" is capped at 367, and 368 is out of range.
  const Case cases[] = {
      {std::string(4, '\0'), 1},
      {" 5  ", 6},
      {" 365", 366},
      {" 366", 1},
      {" 0  ", 1},
      {"x12 ", 1},
      {std::string(" 7\0\0", 4), 8},
      {"\t\n42", 43},
      {"+9  ", 10},
      {"  12", 13},
      // Values the program never writes name no plan day; they start the plan again.
      {" 999", 1},
      {"-5  ", 1},
      {"-1  ", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planDayAfter(c.field), c.planDay) << '"' << c.field << '"';
  }
}

TEST(Entries, ReadByRecordNumberWithAbsentTails) {
  TempDir dir;
  writeFile("splift.pas", dayRecord("first text", "First") + dayRecord("second text", "Second"));
  // The second reading record is cut off after three bytes, which tells a partial record from
  // record 3, wholly past the end.
  writeFile("readings", readingRecord("Gen 1-3") + std::string("Gen", 3));
  openDayFile();
  openReadingFile();
  DayEntry second = readDayEntry(2);
  EXPECT_EQ(second.DayText.size(), 160u);
  EXPECT_EQ(second.DayHeading, testing_support::padded("Second", 40));
  EXPECT_TRUE(isAbsentRecord(readDayEntry(3).DayHeading));
  EXPECT_EQ(readReadingEntry(1).ReadingRef, readingRecord("Gen 1-3"));
  // Three characters are held, so the partial record is not absent.
  EXPECT_FALSE(isAbsentRecord(readReadingEntry(2).ReadingRef));
  EXPECT_TRUE(isAbsentRecord(readReadingEntry(3).ReadingRef));
  platform::closeAllFiles();
}

class MarkerTest : public ::testing::Test {
 protected:
  // The plan days are global, so values left by an earlier test must not pass for loaded ones.
  void SetUp() override { calendar::resetCalendarState(); }
  // Runs before the fixture's members are destroyed, so files are closed while the directory still
  // exists.
  void TearDown() override { platform::closeAllFiles(); }
  TempDir dir;
};

TEST_F(MarkerTest, LoadingFromAbsentEmptyAndShortFiles) {
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    int planDay;
    bool remains;
  };
  // Length decides what remains, not content: four code-0 bytes give plan day 1 just as an empty
  // file does, yet the file stays.
  const Case cases[] = {
      {"absent", false, "", 1, false},
      {"empty", true, "", 1, false},
      {"four code-0 bytes", true, std::string(4, '\0'), 1, true},
      {"365", true, " 365", 366, true},
      {"366", true, " 366", 1, true},
      {"two bytes", true, " 7", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("marker");
    if (c.present) {
      writeFile("marker", c.bytes);
    }
    loadPlanPosition();
    EXPECT_EQ(calendar::Today.PlanDay, c.planDay);
    EXPECT_EQ(calendar::ShownDay.PlanDay, c.planDay);
    EXPECT_EQ(testing_support::fileExists("marker"), c.remains);
    if (c.remains) {
      // Loading must not pad a short record on disk: " 7" stays two bytes.
      EXPECT_EQ(testing_support::readFile("marker"), c.bytes);
    }
  }
}

// Start-up removes only the empty file it created or found: a link, a second name or something
// that is not a file under "marker" is read as the program reads it (or refused with 75) and
// stays, and so does what it leads to; marking is refused with 75 and writes nothing.
TEST_F(MarkerTest, StartUpLeavesAloneWhatItDidNotCreate) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    // The void return type is needed by ASSERT_EQ, which returns from the function it stands in.
    void (*make)();
    int loadCode;  // 0: loads plan day `planDay`
    int planDay;
  };
  const Case cases[] = {
      {"a link to an empty file", [] { fs::create_symlink("target", "marker"); }, 0, 1},
      {"a link to a marked file",
       [] {
         writeFile("target", " 9  ");
         fs::create_symlink("target", "marker");
       },
       0, 10},
      {"a second name of an empty file", [] { fs::create_hard_link("target", "marker"); }, 0, 1},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "marker"); }, 75, 0},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("marker", 0666), 0); }, 75, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Removes the name itself, not what a link leads to; the next make() would fail if "marker"
    // still existed.
    fs::remove("marker", ignored);
    writeFile("target", "");
    c.make();
    const fs::file_status before = fs::symlink_status("marker");
    // Read after make(), because one case fills the target itself.
    const std::string target = testing_support::readFile("target");
    int loaded = 0;
    try {
      loadPlanPosition();
    } catch (const platform::PlatformError& error) {
      loaded = error.code;
    }
    EXPECT_EQ(loaded, c.loadCode);
    if (c.loadCode == 0) {
      EXPECT_EQ(calendar::Today.PlanDay, c.planDay);
    }
    EXPECT_EQ(fs::symlink_status("marker").type(), before.type());
    // Set after loading, which overwrites ShownDay. 42 matches no target's content, so a write
    // through the link would show.
    calendar::ShownDay.PlanDay = 42;
    int marked = 0;
    try {
      markReading();
    } catch (const platform::PlatformError& error) {
      marked = error.code;
    }
    EXPECT_EQ(marked, 75);
    EXPECT_EQ(fs::symlink_status("marker").type(), before.type());
    EXPECT_EQ(testing_support::readFile("target"), target);
    // An exception skips the closeFile call in loadPlanPosition or markReading, so each case
    // closes up before the next.
    platform::closeAllFiles();
  }
}

TEST_F(MarkerTest, MarkingWritesOnlyRecordOne) {
  calendar::ShownDay.PlanDay = 7;
  markReading();
  EXPECT_EQ(testing_support::readFile("marker"), " 7  ");
  // Marking stores the day just read; the step to the next day happens only on loading, where 366
  // wraps to 1.
  EXPECT_EQ(calendar::Today.PlanDay, 7);
  calendar::ShownDay.PlanDay = 366;
  markReading();
  EXPECT_EQ(testing_support::readFile("marker"), " 366");
  loadPlanPosition();
  EXPECT_EQ(calendar::Today.PlanDay, 1);
}

TEST_F(MarkerTest, MarkingKeepsBytesBeyondTheRecord) {
  // Record one is the first four bytes, " 12 "; "extra" lies behind it and must survive the
  // rewrite.
  writeFile("marker", " 12 extra");
  calendar::ShownDay.PlanDay = 30;
  markReading();
  EXPECT_EQ(testing_support::readFile("marker"), " 30 extra");
}

}  // namespace
}  // namespace data
