/*
 * Tests checkDataFiles on files held in memory, with no folder involved. Each test starts from
 * goodFiles, built by the same code as the build command, damages chosen bytes and compares the
 * findings and notes that come back. Offsets into the bytes count from 0 while record numbers
 * count from 1, so record n starts at (n - 1) times the record length. The refused readings also
 * go through buildReadingFile, which ties the wording of check and build together.
 */
#include "tolvenar_data/check.h"

#include <gtest/gtest.h>

#include "testing/records.h"
#include "tolvenar_data/fixtures.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

namespace datatool {
namespace {

// The marker is left unset, which gives a note but no finding, so a report on these files has no
// findings until a test changes something.
DataFiles goodFiles() {
  DataFiles files;
  files.days = buildDayFile("days.tsv", testing::daySource()).bytes;
  files.readings = buildReadingFile("readings.tsv", testing::readingSource()).bytes;
  return files;
}

// Serves both for searching the messages and as the text shown when an expectation fails.
std::string findingsText(const CheckReport& report) {
  std::string text;
  for (const Problem& p : report.findings) {
    text += formatProblem(p) + "\n";
  }
  return text;
}

TEST(DataToolCheck, CompleteFilesHaveNoFindings) {
  const CheckReport report = checkDataFiles(goodFiles());
  EXPECT_TRUE(report.findings.empty()) << findingsText(report);
  // One note for each file: two record counts and the one that says the marker is not present. The
  // assertion comes before the indexing below.
  ASSERT_EQ(report.notes.size(), 3u);
  EXPECT_EQ(report.notes[0], "splift.pas: 366 records of 200 bytes");
  EXPECT_EQ(report.notes[1], "readings: 366 records of 20 bytes");
}

TEST(DataToolCheck, ReportsEachFaultByRecord) {
  DataFiles files = goodFiles();
  std::string& days = *files.days;
  auto text = [&days](int record) { return days.begin() + (record - 1) * kDayRecordLength; };
  // Record 7 starts at byte 6 * 200 = 1200. Adding kTextWidth skips its text, so the zero lands in
  // the heading, which decides absence.
  days[6 * kDayRecordLength + kTextWidth + 2] = '\0';  // record 7 absent
  // Offset 10 within the text is position 11, as the message expected below counts it.
  days[8 * kDayRecordLength + 10] = '\x0D';            // record 9: carriage return
  std::fill(text(10), text(10) + 60, 'x');             // record 10: no blank in 1-50
  std::string longWords;
  // A word and its blank take 36 positions, and two words need 71, more than the 50 of a line.
  // Three lines thus use 108 of the text's 160 positions and leave 52 for the fourth.
  for (char c : {'a', 'b', 'c', 'd'}) {
    longWords += std::string(35, c) + " ";
  }
  std::copy(longWords.begin(), longWords.end(), text(11));           // record 11: fourth line 52
  // Nine bytes replace nine bytes, so the records behind this one keep their places.
  days.replace(11 * kDayRecordLength + kTextWidth, 9, "Note*Text");  // record 12
  (*files.readings)[20 * kReadingRecordLength] = '\0';               // reading 21 absent
  (*files.readings)[22 * kReadingRecordLength + 5] = '\x1C';         // reading 23: cursor code

  const CheckReport report = checkDataFiles(files);
  // In the order of the report: the days are examined before the readings, and each file from its
  // first record on.
  const std::vector<std::pair<std::string, int>> expected = {
      {"splift.pas", 7},  {"splift.pas", 9}, {"splift.pas", 10}, {"splift.pas", 11},
      {"splift.pas", 12}, {"readings", 21},  {"readings", 23}};
  // Must stop the test on a mismatch, or the loop below could index past the findings.
  ASSERT_EQ(report.findings.size(), expected.size()) << findingsText(report);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(report.findings[i].file, expected[i].first);
    EXPECT_EQ(report.findings[i].record, expected[i].second);
  }
  EXPECT_NE(report.findings[1].message.find("position 11 holds code 13"), std::string::npos);
  EXPECT_NE(report.findings[2].message.find("positions 1-50 hold no blank"), std::string::npos);
  EXPECT_NE(report.findings[3].message.find("52 characters"), std::string::npos);
}

// The references of a hand-edited plan that read refuses: check and build say so of each, with
// its plan day, in read's own words; a reference read takes passes both.
const std::pair<const char*, const char*> kRefusedReadings[] = {
    {"Gen 50-Exod 1", "'50-Exod 1' is not chapters or verses"},
    {"Gen 1:999", "Gen 1:999: Genesis 1 has 31 verses, not 999"},
    {"Jude 5", "Jude 5: Jude has 1 chapter, not 5"},
    {"Obad 10-14", "Obad 10-14: Obadiah has 1 chapter, not 10"},
    {"Phlm 1-25", "Phlm 1-25: Philemon has 1 chapter, not 25"},
    {"Psalm 23;", "'Psalm 23;' has an empty part"},
};

TEST(DataToolCheck, ReadingsThatReadRefusesAreFindingsOfTheirDay) {
  for (const auto& [reading, error] : kRefusedReadings) {
    SCOPED_TRACE(reading);
    DataFiles files = goodFiles();
    // Offset 4 times the record length is the start of record 5, which holds plan day 5.
    files.readings->replace(4 * kReadingRecordLength, kReadingRecordLength,
                            testing_support::readingRecord(reading));
    const CheckReport report = checkDataFiles(files);
    ASSERT_EQ(report.findings.size(), 1u) << findingsText(report);
    EXPECT_EQ(formatProblem(report.findings[0]),
              "readings: record 5: plan day 5 (\"" + std::string(reading) + "\"): " + error);

    const Conversion built = buildReadingFile(
        "readings.tsv", testing::readingSource({{5, "5\t" + std::string(reading)}}));
    ASSERT_EQ(built.problems.size(), 1u);
    EXPECT_EQ(formatProblem(built.problems[0]),
              "readings.tsv:6:3: plan day 5 (\"" + std::string(reading) + "\"): " + error);
    // A single refused reading leaves no bytes at all, not a file with a gap.
    EXPECT_EQ(built.bytes, "");
  }
  // Blanks before a sign, however many, do not part the numbers, here as in read. An empty
  // reading is no reference at all: a day without one.
  for (const char* reading : {"Gen 1  -2", "Ps 11  : 1", "Ps 11 :  1", ""}) {
    SCOPED_TRACE(reading);
    DataFiles files = goodFiles();
    files.readings->replace(4 * kReadingRecordLength, kReadingRecordLength,
                            testing_support::readingRecord(reading));
    EXPECT_EQ(findingsText(checkDataFiles(files)), "");
    const Conversion built = buildReadingFile(
        "readings.tsv", testing::readingSource({{5, "5\t" + std::string(reading)}}));
    // The message is evaluated only when the expectation fails, and then there is a first problem
    // to format.
    EXPECT_TRUE(built.problems.empty()) << formatProblem(built.problems[0]);
  }
}

TEST(DataToolCheck, ReportsLengthAndMissingRecords) {
  DataFiles files = goodFiles();
  // 365 * 200 + 4 = 73004 bytes, the length named in the message expected below.
  files.days->resize(365 * kDayRecordLength + 4);  // record 366 incomplete, so absent
  files.readings->resize(300 * kReadingRecordLength);
  const CheckReport report = checkDataFiles(files);
  const std::string text = findingsText(report);
  EXPECT_NE(text.find("splift.pas: the file is 73004 bytes long"), std::string::npos) << text;
  EXPECT_NE(text.find("splift.pas: record 366: absent"), std::string::npos) << text;
  EXPECT_NE(text.find("readings: records 301-366 are missing"), std::string::npos) << text;
  // Three in all: the odd length and the absent record 366 for the days, and one finding for the
  // whole range of missing readings.
  EXPECT_EQ(report.findings.size(), 3u) << text;

  // Absent days and readings are a finding each; an absent marker is only a note.
  const CheckReport none = checkDataFiles(DataFiles{});
  EXPECT_EQ(none.findings.size(), 2u);
}

TEST(DataToolCheck, MarkerLeadsToAPlanDay) {
  struct Case {
    std::string marker;
    bool wrong;
    const char* says;
  };
  // After the last plan day the plan begins again, so 366 leads to day 1 while 365 still leads to
  // 366. Blanks may stand on either side of the number.
  const Case cases[] = {
      {" 365", false, "starts at plan day 366"},
      {" 366", false, "starts at plan day 1"},
      {std::string(4, '\0'), false, "nothing marked yet"},
      {"", false, "empty"},
      {"41  ", false, "starts at plan day 42"},
      // Fields the program never writes: it starts again rather than reading past the plan.
      {" 999", true, "never writes; the program starts again at plan day 1"},
      {" -5 ", true, "never writes; the program starts again at plan day 1"},
      {"abc ", true, "never writes; the program starts again at plan day 1"},
      {" 7", true, "not a whole number of 4-byte records"},
  };
  for (const Case& c : cases) {
    DataFiles files = goodFiles();
    files.marker = c.marker;
    const CheckReport report = checkDataFiles(files);
    // The cases that are not wrong must have no finding at all, even though their notes speak of
    // the marker.
    EXPECT_EQ(!report.findings.empty(), c.wrong) << c.says;
    // The expected words may stand in a finding or in a note, so both are searched.
    std::string all = findingsText(report);
    for (const std::string& note : report.notes) {
      all += note + "\n";
    }
    EXPECT_NE(all.find(c.says), std::string::npos) << all;
  }
  DataFiles shortPlan = goodFiles();
  // Cutting the plan to 10 records also brings a finding for the missing ones, so the test looks
  // for its own message and does not count.
  shortPlan.readings->resize(10 * kReadingRecordLength);
  shortPlan.marker = " 10 ";
  EXPECT_NE(findingsText(checkDataFiles(shortPlan)).find("plan day 11 is beyond"),
            std::string::npos);
}

}  // namespace
}  // namespace datatool
