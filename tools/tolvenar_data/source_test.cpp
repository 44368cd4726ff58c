#include "tolvenar_data/source.h"

#include <gtest/gtest.h>

#include "tolvenar_data/fixtures.h"
#include "tolvenar_data/records.h"

namespace datatool {
namespace {

using testing::daySource;
using testing::readingSource;

// One bad entry in an otherwise valid source, with the first problem it must give.
struct ErrorCase {
  const char* name;
  std::map<int, std::string> lines;  // replaced lines of a complete days.tsv
  int line;
  // Counted from 1 in the line as written, before any unquoting: in the quoted case the bullet is
  // at 13 because the opening quote and both quotes of the doubled pair count.
  int column;
  // Only a part of the message, so the wording around it can change without touching the case.
  const char* message;
};

// Day 5 is on line 6; its text field starts at column 14 when the heading is "Heading".
TEST(DataToolBuild, EachErrorNamesLineAndColumn) {
  // With highlight "no" the heading starts at column 6, so the 41st h is at 46. With "yes" it
  // starts at 7, so the twentieth character, whose place the mark needs, is at 26. The 161st text
  // character is at 14 + 160 = 174. Three words of 35 letters with their blanks put the fourth at
  // offset 108, column 122; its line counts 160 - 108 = 52 because the padding of the field
  // belongs to it. A missing field is reported one past the end of the line, an extra one at the
  // tab before it.
  const ErrorCase cases[] = {
      {"no cp437 form", {{5, "5\tno\tHeading\tDon\u2019t worry."}}, 6, 17, "no code page 437 form"},
      {"control char", {{5, "5\tno\tHead\x01ing\ttext"}}, 6, 10, "control character U+0001"},
      {"DEL", {{5, "5\tno\tHeading\tte\x7Fxt"}}, 6, 16, "control character U+007F"},
      {"acting glyph",
       {{5, "5\tno\tHeading\tA \u2022 B"}},
       6,
       16,
       "acts on the screen as a control"},
      {"long heading", {{5, "5\tno\t" + std::string(41, 'h') + "\ttext"}}, 6, 46, "at most 40"},
      {"long text",
       {{5, "5\tno\tHeading\t" + std::string(40, ' ') + std::string(121, 'a')}},
       6,
       174,
       "at most 160"},
      {"mark beyond 20", {{5, "5\tyes\tA heading of twenty!\ttext"}}, 6, 26, "at most 19"},
      {"star read as mark", {{5, "5\tno\tNote * this\ttext"}}, 6, 11, "would mark the heading"},
      {"window without blank",
       {{5, "5\tno\tHeading\t" + std::string(60, 'x') + " end"}},
       6,
       14,
       "positions 1-50 hold no blank"},
      {"fourth line too long",
       {{5, "5\tno\tHeading\t" + std::string(35, 'a') + " " + std::string(35, 'b') + " " +
                std::string(35, 'c') + " " + std::string(35, 'd')}},
       6,
       122,
       "fourth text line is 52"},
      {"repeated day", {{5, "4\tno\tHeading\ttext"}}, 6, 1, "day 4 is already on line 5"},
      {"day zero", {{5, "0\tno\tHeading\ttext"}}, 6, 1, "number from 1 to 366"},
      {"day 367", {{5, "367\tno\tHeading\ttext"}}, 6, 1, "number from 1 to 366"},
      {"day not a number", {{5, "five\tno\tHeading\ttext"}}, 6, 1, "not \"five\""},
      {"day with a letter",
       {{5, "5a\tno\tHeading\ttext"}},
       6,
       1,
       "day must be a number from 1 to 366, not \"5a\""},
      {"day too long for int", {{5, "99999999999\tno\tHeading\ttext"}}, 6, 1, "1 to 366"},
      {"quoted, inner quote", {{5, "5\tno\t\"Say \"\"\u2022\"\"\"\ttext"}}, 6, 13, "U+2022"},
      {"bad highlight", {{5, "5\tmaybe\tHeading\ttext"}}, 6, 3, "highlight must be"},
      {"missing field", {{5, "5\tno\tHeading"}}, 6, 13, "expected 4 tab-separated fields, found 3"},
      {"extra field", {{5, "5\tno\tHeading\ttext\tmore"}}, 6, 18, "found 5"},
      {"bad UTF-8", {{5, "5\tno\tHeading\tte\xFFxt"}}, 6, 16, "not valid UTF-8"},
      {"missing day", {{5, ""}}, 6, 1, "day 5 is missing"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion result = buildDayFile("days.tsv", daySource(c.lines));
    // One problem anywhere withholds the whole file, so no partial output can be written.
    EXPECT_TRUE(result.bytes.empty());
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(result.problems.empty());
    // Only the first problem is compared, as a case may give more: the repeated day also leaves
    // day 5 missing, which is reported further down.
    const Problem& problem = result.problems.front();
    EXPECT_EQ(problem.file, "days.tsv");
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.column, c.column);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
  }
}

TEST(DataToolBuild, RepeatedDayAlsoLeavesItsOwnDayMissing) {
  const Conversion result = buildDayFile("days.tsv", daySource({{5, "4\tno\tHeading\ttext"}}));
  ASSERT_EQ(result.problems.size(), 2u);
  EXPECT_EQ(result.problems[1].line, 7);  // where day 5 belongs, before day 6
  EXPECT_EQ(result.problems[1].message, "day 5 is missing");
}

// The bad header literal is written in two pieces because a and d are hex digits: in one piece
// they would be read as part of the \xE9 escape.
TEST(DataToolBuild, HeaderAndEmptySourceAreReported) {
  Conversion result = buildDayFile("days.tsv", "day\ttext\n");
  ASSERT_FALSE(result.problems.empty());
  EXPECT_EQ(result.problems[0].line, 1);
  // A header that is not UTF-8 is still the header: the lines below are not read as data.
  result = buildReadingFile("readings.tsv",
                            "day\tr\xE9"
                            "ading\n1\tGenesis 1\n");
  // Exactly one problem: a bad header must not also bring a report of missing days.
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].line, 1);
  EXPECT_NE(result.problems[0].message.find("header"), std::string::npos);
  result = buildReadingFile("readings.tsv", "");
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].line, 1);
  result = buildReadingFile("readings.tsv", "day\treading\n");
  ASSERT_EQ(result.problems.size(), 1u);
  // A run of missing days is joined into one message instead of 366.
  EXPECT_EQ(result.problems[0].message, "days 1-366 are missing");
}

// Highlight is accepted in capitals too. Day 1 has the longest heading that can be marked: 19
// characters, then the star at position 20, then 20 blanks to fill the 40. Day 2 has its star at
// position 23, beyond the positions where it counts as a mark, so it is allowed with "no" and
// stays an ordinary character.
TEST(DataToolBuild, WritesPaddedRecordsWithTheMark) {
  const Conversion result =
      buildDayFile("days.tsv", daySource({{1, "1\tYES\tNineteen characters\tFirst \u263A text."},
                                          {2, "2\tno\tStar after twenty     *\tText"}}));
  ASSERT_TRUE(result.problems.empty()) << formatProblem(result.problems[0]);
  ASSERT_EQ(result.bytes.size(), 366u * kDayRecordLength);
  const std::string first = result.bytes.substr(0, kDayRecordLength);
  // U+263A becomes the single byte 1, so the text takes 13 bytes and the blanks start at offset
  // 13.
  EXPECT_EQ(first.substr(0, 13), "First \x01 text.");
  EXPECT_EQ(first.substr(13, kTextWidth - 13), std::string(kTextWidth - 13, ' '));
  EXPECT_EQ(first.substr(kTextWidth), "Nineteen characters*" + std::string(20, ' '));
  const std::string second = result.bytes.substr(kDayRecordLength, kDayRecordLength);
  EXPECT_EQ(second.substr(kTextWidth, 24), "Star after twenty     * ");
}

TEST(DataToolBuild, AcceptsByteOrderMarkAndCrLf) {
  std::string crlf;
  for (char c : daySource()) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  const Conversion plain = buildDayFile("days.tsv", daySource());
  // The three bytes in front are the UTF-8 byte order mark; neither they nor the carriage returns
  // may reach a field.
  const Conversion windows = buildDayFile("days.tsv", "\xEF\xBB\xBF" + crlf);
  ASSERT_TRUE(windows.problems.empty());
  EXPECT_EQ(windows.bytes, plain.bytes);
}

// Errors come in the order of the lines, whatever kind each is, and after the line-level ones
// (fields, UTF-8) that are found first.
TEST(DataToolBuild, ProblemsComeInLineOrder) {
  const Conversion result =
      buildDayFile("days.tsv", daySource({{3, "3\tno\tHeading\ttoo\tmany"},
                                          {4, "4\tno\t" + std::string(41, 'h') + "\ttext"},
                                          {6, "6\tno\tbad \xFF"},
                                          {8, "8\tmaybe\tHeading\ttext"}}));
  // Four and no more: a line gives one problem even with two faults, and a day whose line could
  // not be read is not reported as missing as well.
  ASSERT_EQ(result.problems.size(), 4u);
  const int lines[] = {4, 5, 7, 9};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(result.problems[i].line, lines[i]) << i;
  }
}

// Spreadsheets wrap a field in double quotes when it holds one, and double the inner ones.
TEST(DataToolBuild, SpreadsheetQuotedFieldsAreReadAsTheirText) {
  const std::string plainDays =
      daySource({{1, "1\tno\tSay \"yes\"\tHe said \"Come\" and they came."}});
  const std::string quotedDays =
      daySource({{1, "1\t\"no\"\t\"Say \"\"yes\"\"\"\t\"He said \"\"Come\"\" and they came.\""}});
  const Conversion plain = buildDayFile("days.tsv", plainDays);
  const Conversion quoted = buildDayFile("days.tsv", quotedDays);
  ASSERT_TRUE(quoted.problems.empty()) << formatProblem(quoted.problems[0]);
  EXPECT_EQ(quoted.bytes, plain.bytes);
  // Quotes that are not a spreadsheet's (a lone inner one) stay as they are.
  const Conversion literal =
      buildDayFile("days.tsv", daySource({{1, "1\tno\t\"Ps 1\" \"2\"\tThe text."}}));
  // The heading begins and ends with a quote, but the inner quotes are not doubled, so nothing is
  // removed: ten characters, then blanks.
  ASSERT_TRUE(literal.problems.empty());
  EXPECT_EQ(literal.bytes.substr(kTextWidth, 12), "\"Ps 1\" \"2\"  ");
  // An empty quoted field is empty, and a field too long once unquoted is found at its column.
  const Conversion empty = buildReadingFile("readings.tsv", readingSource({{1, "1\t\"\""}}));
  // An empty reading is valid and becomes a field of 20 blanks, unlike a day with no line at all.
  ASSERT_TRUE(empty.problems.empty());
  EXPECT_EQ(empty.bytes.substr(0, 20), std::string(20, ' '));
}

// Shown texts whose last line is one word get a warning; the file is still made.
TEST(DataToolBuild, LoneLastWordIsAWarning) {
  // Two words of 49 letters, each with a blank after it, fill 100 positions, so "end." stands
  // alone from offset 100, which is column 114.
  const std::string widow = std::string(49, 'a') + " " + std::string(49, 'b') + " end.";
  const Conversion result = buildDayFile(
      "days.tsv", daySource({{2, "2\tno\tHeading\t" + widow},
                             {3, "3\tno\tHeading\tOne line, even if it ends in a word."},
                             {4, "4\tno\tHeading\t" + std::string(49, 'a') + " two words."}}));
  EXPECT_TRUE(result.problems.empty());
  EXPECT_EQ(result.bytes.size(), 366u * kDayRecordLength);
  // Day 3 ends in a word but has only one line, and day 4 has two words on its last line, so only
  // day 2 is warned about.
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].line, 3);
  EXPECT_EQ(result.warnings[0].column, 14 + 100);
  EXPECT_EQ(formatProblem(result.warnings[0]),
            "days.tsv:3:114: warning: the last line of the text would be the single word "
            "\"end.\"; a lone word on the last line reads badly");
}

// The reading starts at column 3 and has 21 characters; the x is the first beyond the 20 of the
// field, at 3 + 20 = 23.
TEST(DataToolBuild, ReadingLongerThanTheFieldIsAnError) {
  const Conversion result =
      buildReadingFile("readings.tsv", readingSource({{9, "9\tGenesis 50-Exodus 2 x"}}));
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].line, 10);
  EXPECT_EQ(result.problems[0].column, 23);
}

// The days are chosen for what a round trip could lose: a star inside a highlighted heading,
// leading and trailing blanks, empty fields, a star past the mark positions, and quotes.
TEST(DataToolDump, BuildOfADumpGivesTheSameBytes) {
  const std::string days = daySource({
      {1, "1\tyes\tA*b  \tCaf\u00E9 \u2591\u2302 \u00BD."},
      {2, "2\tno\t  Leading blanks\t  Leading blanks in the text too."},
      {3, "3\tyes\t\t"},
      {4, "4\tno\tA star at twenty-one: *\tx"},
      {5, "5\tno\t\"\"\"Quoted\"\" heading\"\t\"\"\"A\"\"\""},
  });
  const Conversion built = buildDayFile("days.tsv", days);
  ASSERT_TRUE(built.problems.empty()) << formatProblem(built.problems[0]);
  const Conversion dumped = dumpDayFile("splift.pas", built.bytes);
  ASSERT_TRUE(dumped.problems.empty()) << formatProblem(dumped.problems[0]);
  // Compares records and not source texts, since one record can be spelled in several ways, for
  // example with or without quotes.
  EXPECT_EQ(buildDayFile("days.tsv", dumped.bytes).bytes, built.bytes);
  EXPECT_EQ(built.bytes.substr(4 * kDayRecordLength, 3), "\"A\"");

  const Conversion readings = buildReadingFile("readings.tsv", readingSource());
  const Conversion dumpedReadings = dumpReadingFile("readings", readings.bytes);
  ASSERT_TRUE(dumpedReadings.problems.empty());
  // The readings go the other way round: the dump must give back the source text itself.
  EXPECT_EQ(dumpedReadings.bytes, readingSource());
}

TEST(DataToolDump, RecordsASourceCannotHoldAreReported) {
  // Starts from valid records and damages them by hand, because build would refuse to make these.
  std::string records = buildDayFile("days.tsv", daySource()).bytes;
  records[4 * kDayRecordLength + kTextWidth] = '\0';                   // record 5 absent
  records[6 * kDayRecordLength + 3] = '\x07';                          // record 7: bell in the text
  // Replaces nine bytes by nine, so the later records keep their offsets.
  records.replace(8 * kDayRecordLength + kTextWidth, 9, "Note*Text");  // record 9: hidden text
  const Conversion dumped = dumpDayFile("splift.pas", records);
  EXPECT_TRUE(dumped.bytes.empty());
  ASSERT_EQ(dumped.problems.size(), 3u);
  EXPECT_EQ(dumped.problems[0].record, 5);
  // The same words as check uses for the same records.
  EXPECT_NE(dumped.problems[0].message.find("absent: code 0 among the first three heading"),
            std::string::npos);
  EXPECT_EQ(dumped.problems[1].record, 7);
  EXPECT_NE(dumped.problems[1].message.find("text position 4 holds code 7"), std::string::npos);
  EXPECT_EQ(dumped.problems[2].record, 9);

  // 399 bytes are one short of two day records; below, 367 readings are one more than a plan can
  // have.
  EXPECT_FALSE(dumpDayFile("splift.pas", records.substr(0, 399)).problems.empty());
  EXPECT_FALSE(dumpReadingFile("readings", std::string(367 * 20, 'x')).problems.empty());
  std::string readings = buildReadingFile("readings.tsv", readingSource()).bytes;
  // The second character of record 3: a code 0 in any of the first three makes the record absent,
  // not only one at the start.
  readings[2 * kReadingRecordLength + 1] = '\0';
  const Conversion dumpedReadings = dumpReadingFile("readings", readings);
  ASSERT_EQ(dumpedReadings.problems.size(), 1u);
  EXPECT_EQ(formatProblem(dumpedReadings.problems[0]),
            "readings: record 3: absent: code 0 among the first three characters; the program "
            "reports missing data on this plan day");
}

// In the text a code 0 does not make the record absent, so each is reported by itself. Positions
// count from 1: offsets 5 and 8 are positions 6 and 9.
TEST(DataToolDump, EachCodeZeroInsideAFieldIsReportedByPosition) {
  std::string records = buildDayFile("days.tsv", daySource()).bytes;
  records[2 * kDayRecordLength + 5] = '\0';
  records[2 * kDayRecordLength + 8] = '\0';
  const Conversion dumped = dumpDayFile("splift.pas", records);
  EXPECT_TRUE(dumped.bytes.empty());
  ASSERT_EQ(dumped.problems.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(dumped.problems[k].record, 3);
  }
  EXPECT_NE(dumped.problems[0].message.find("text position 6 holds code 0"), std::string::npos)
      << dumped.problems[0].message;
  EXPECT_NE(dumped.problems[1].message.find("text position 9 holds code 0"), std::string::npos)
      << dumped.problems[1].message;
}

}  // namespace
}  // namespace datatool
