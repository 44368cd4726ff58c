// show: the program's own screen, printed.
#include "tolvenar_data/reader_test.h"

namespace datatool::reader_testing {
namespace {

// The whole path of one run: options parsed, files copied, screen drawn, rows printed. The marker
// " 41 " has blanks around its number and still counts as 41, so the reading expected is that of
// plan day 42.
TEST_F(ReaderCommands, ShowPrintsTheProgramsScreen) {
  makeFolder();
  writeFile((dir_ / "marker").string(), " 41 ");
  const auto before = contents(dir_);
  ASSERT_EQ(run({"show", dir_.string(), "--date", "2026-03-10"}), kExitOk) << said();
  std::vector<std::string> lines;
  std::istringstream text(out_.str());
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  // printGrid ends each row with a newline, blank rows too, so there is one line for each of the
  // screen's 25 rows.
  ASSERT_EQ(lines.size(), 25u) << out_.str();
  EXPECT_EQ(lines[2].substr(0, 12), std::string(12, ' '));
  // Twelve blanks are twelve bytes, and the corner glyph takes three bytes in UTF-8, hence the
  // length 3.
  EXPECT_EQ(lines[2].substr(12, 3), "\u250C");  // the frame's corner as its glyph
  EXPECT_NE(lines[4].find("Tuesday"), std::string::npos);
  EXPECT_NE(lines[4].find("March 10, 2026"), std::string::npos);
  // 31 + 28 + 10 makes 10 March day 69 in a common year.
  EXPECT_NE(lines[6].find("DAY #69"), std::string::npos);
  EXPECT_NE(lines[9].find("Heading 69"), std::string::npos);
  EXPECT_NE(lines[16].find("BIBLE READING:  Reading 42"), std::string::npos);
  EXPECT_EQ(lines[21], "");  // today: no way back to today
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
  EXPECT_EQ(contents(dir_), before);

  // Today's date by default; colours only on a terminal, and then the program's own.
  ASSERT_EQ(run({"show", dir_.string(), "--colour"}), kExitOk);
  EXPECT_NE(out_.str().find("DAY #69"), std::string::npos);
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
  environment_.outIsTerminal = true;
  ASSERT_EQ(run({"show", dir_.string(), "--colour"}), kExitOk);
  // 12 is bright red: its low bits 4 become terminal colour 1, and 90 + 1 gives 91. Background 1
  // becomes 4, so 44.
  EXPECT_NE(out_.str().find("\x1b[0;91;44m\u250C"), std::string::npos);   // 12 on 1
  // 14 has low bits 6, which become 3, so 93.
  EXPECT_NE(out_.str().find("\x1b[0;93;44mTuesday"), std::string::npos);  // 14 on 1
  ASSERT_EQ(run({"show", dir_.string()}), kExitOk);
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
}

TEST_F(ReaderCommands, ShowDrawsDataBytesAsGlyphsOnly) {
  makeFolder();
  std::string days = numberedDays(366);
  // Offset 68 * 200 is the start of record 69, the day drawn by default, and a record begins with
  // its text.
  days.replace(68 * 200, 12, "Esc \x1b[2J bel\x07");
  writeFile((dir_ / "splift.pas").string(), days);
  environment_.outIsTerminal = true;
  ASSERT_EQ(run({"show", dir_.string()}), kExitOk) << said();
  EXPECT_EQ(out_.str().find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out_.str().find('\x07'), std::string::npos);
  ASSERT_EQ(run({"show", dir_.string(), "--colour"}), kExitOk) << said();
  EXPECT_EQ(out_.str().find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out_.str().find("\u2190[2J"), std::string::npos);  // code 27 as its arrow
}

TEST_F(ReaderCommands, ShowRefusals) {
  // Only 60 day records but all 366 readings: 10 March, day 69, is past the end, while 29 February
  // 2028, day 60, is the last one present.
  makeFolder(60, 366);
  const std::string dir = dir_.string();
  const std::vector<Refusal> refusals = {
      {"bad date", {"show", dir, "--date", "10.03.2026"}, kExitUsage, "as YYYY-MM-DD"},
      {"no such day", {"show", dir, "--date=2026-02-29"}, kExitUsage, "not a day of the calendar"},
      {"before 1988", {"show", dir, "--date", "1987-12-31"}, kExitUsage, "from 1988-01-01"},
      {"absent day", {"show", dir, "--date", "2026-03-10"}, kExitProblems, "day 69 is absent"},
      {"no folder", {"show", dir + "/x"}, kExitProblems, "not a folder"},
  };
  expectRefusals(refusals);
  EXPECT_EQ(run({"show", dir, "--date", "2028-02-29"}), kExitOk) << said();
  fs::remove(dir_ / "readings");
  EXPECT_EQ(run({"show", dir, "--date", "2026-01-10"}), kExitProblems);
  EXPECT_NE(said().find("readings: not found"), std::string::npos);
  // Opening the data for writing could create the file, so a refused run must not leave one
  // behind.
  EXPECT_FALSE(fs::exists(dir_ / "readings"));
  // A clock outside the range is a problem of the environment, not of the command line, so the
  // exit code is kExitProblems.
  environment_.today = "01-01-1980";
  EXPECT_EQ(run({"show", dir}), kExitProblems);
  EXPECT_NE(said().find("give one with --date"), std::string::npos);
}

}  // namespace
}  // namespace datatool::reader_testing
