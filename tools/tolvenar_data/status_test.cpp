// status: what the program makes of a reading folder, in its own words.
#include "tolvenar_data/reader_test.h"

namespace datatool::reader_testing {
namespace {

TEST_F(ReaderCommands, StatusTellsWhatTheProgramMakesOfTheFolder) {
  struct Case {
    const char* name;
    const char* marker;  // nullptr: no marker file
    int status;
    std::vector<const char*> says;
  };
  const Case cases[] = {
      {"nothing marked",
       nullptr,
       kExitOk,
       {"marked read: none yet\n", "next reading: plan day 1 of 366: Reading 1\n",
        "progress: 0 of 366 plan days read (0%)\n",
        "today: 2026-03-10, day 69 of the year: \"Heading 69\"\n"}},
      {"marked",
       " 41 ",
       kExitOk,
       {"marked read: plan day 41\n", "plan day 42 of 366: Reading 42\n", "41 of 366", "(11%)"}},
      // The plan read to its end, in every spelling the program reads as 366.
      {"last day marked",
       " 366",
       kExitOk,
       {"marked read: plan day 366, the last: the plan was read to its end, and starts again\n",
        "plan day 1 of 366: Reading 1\n"}},
      {"366 as typed", "366\n", kExitOk, {"the plan was read to its end, and starts again\n"}},
      {"366 and no more", "366", kExitOk, {"the plan was read to its end, and starts again\n"}},
      {"empty marker", "", kExitOk, {"none yet"}},
      {"damaged marker", "x7  ", kExitProblems, {"marker is damaged"}},
  };
  makeFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "marker");
    if (c.marker != nullptr) {
      writeFile((dir_ / "marker").string(), c.marker);
    }
    const auto before = contents(dir_);
    EXPECT_EQ(run({"status", dir_.string()}), c.status) << said();
    for (const char* text : c.says) {
      EXPECT_NE(out_.str().find(text), std::string::npos) << text << " in\n" << said();
    }
    EXPECT_EQ(contents(dir_), before);  // reads only, even an empty marker stays
  }
  // A highlighted day is said in plain words, not in the data format's.
  std::string days = numberedDays(366);
  days.replace(68 * 200 + 160, 40, "Feast of day 69*" + std::string(24, ' '));
  writeFile((dir_ / "splift.pas").string(), days);
  fs::remove(dir_ / "marker");
  ASSERT_EQ(run({"status", dir_.string()}), kExitOk) << said();
  EXPECT_NE(out_.str().find("today: 2026-03-10, day 69 of the year: \"Feast of day 69\"\n"
                            "today is a highlighted day: tolvenar shows its text in the highlight "
                            "colour\n"),
            std::string::npos)
      << out_.str();
  // Every line fits a terminal of 80 columns.
  for (const std::string& line : linesOf(out_.str())) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST_F(ReaderCommands, StatusNamesWhatTheProgramWouldMiss) {
  makeFolder(60, 10);
  writeFile((dir_ / "marker").string(), " 10 ");
  EXPECT_EQ(run({"status", dir_.string()}), kExitProblems);
  EXPECT_NE(out_.str().find("plan day 11, which readings does not hold"), std::string::npos)
      << said();
  EXPECT_NE(out_.str().find("day 69 of the year, which splift.pas does not hold"),
            std::string::npos)
      << said();
  // A short plan with its last day marked is read to its end, not beyond.
  writeFile((dir_ / "marker").string(), " 366");
  run({"status", dir_.string()});
  EXPECT_NE(out_.str().find("progress: 10 of 10 plan days read (100%)"), std::string::npos)
      << said();
  EXPECT_EQ(run({"status", (dir_ / "nowhere").string()}), kExitProblems);
  EXPECT_EQ(run({"status", dir_.string(), dir_.string()}), kExitUsage);
  EXPECT_NE(said().find("status takes at most one folder; 2 arguments were given"),
            std::string::npos)
      << said();
}

}  // namespace
}  // namespace datatool::reader_testing
