// mark: a plan day recorded as the program's Ins records it, or refused.
#include "tolvenar_data/reader_test.h"

namespace datatool::reader_testing {
namespace {

// The steps share one folder and build on each other: each mark overwrites the marker the step
// before it left.
TEST_F(ReaderCommands, MarkWritesThePlanDayAsTheProgramDoes) {
  makeFolder(366, 366);
  const std::string dir = dir_.string();
  ASSERT_EQ(run({"mark", dir, "41"}), kExitOk) << said();
  // The marker is four characters: a blank, then the number filled up with blanks to three places,
  // as " 41 ", " 7  " and " 366" show.
  EXPECT_EQ(readFile(dir + "/marker"), " 41 ");
  EXPECT_NE(out_.str().find("starts at plan day 42: Reading 42"), std::string::npos) << said();
  // A private marker stays private.
  fs::permissions(dir_ / "marker", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(run({"mark", dir, "7"}), kExitOk);
  EXPECT_EQ(readFile(dir + "/marker"), " 7  ");
  EXPECT_EQ(fs::status(dir_ / "marker").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(run({"mark", dir, "366"}), kExitOk);
  EXPECT_EQ(readFile(dir + "/marker"), " 366");
  EXPECT_NE(out_.str().find("starts at plan day 1: Reading 1"), std::string::npos);
  EXPECT_EQ(contents(dir_).size(), 3u);  // no temporary left beside it

  ASSERT_EQ(run({"mark", dir, "0"}), kExitOk);
  EXPECT_FALSE(fs::exists(dir_ / "marker"));
  // Clearing a folder that has no marker is still a success; only the message differs.
  ASSERT_EQ(run({"mark", dir, "0"}), kExitOk);
  EXPECT_NE(out_.str().find("nothing marked"), std::string::npos);

  writeFile(dir + "/marker", " 5  ");
  writeFile(dir + "/short/readings", numberedReadings(10));
  // "-1" is refused as an option and never judged as a day. With one operand, that operand is
  // taken as the plan day, which is why the "no day" message quotes the folder's path, starting
  // with "/".
  const std::vector<Refusal> refusals = {
      {"too large", {"mark", dir, "367"}, kExitUsage, "a number from 0 to 366, not '367'"},
      {"negative", {"mark", dir, "-1"}, kExitUsage, "unknown option '-1'"},
      {"not a number", {"mark", dir, "4x"}, kExitUsage, "not '4x'"},
      {"empty", {"mark", dir, ""}, kExitUsage, "not ''"},
      {"no day", {"mark", dir}, kExitUsage, "the plan day must be a number from 0 to 366, not '/"},
      {"nothing", {"mark"}, kExitUsage, "a plan day, or a folder and a plan day; none was given"},
      {"not a folder", {"mark", dir + "/nowhere", "3"}, kExitProblems, "not a folder"},
  };
  expectRefusals(refusals);
}

TEST_F(ReaderCommands, MarkRefusesWhatTheProgramCouldNotFollow) {
  // Only ten readings, so marking day 10 would lead to day 11, which is not there.
  makeFolder(366, 10);
  const std::string dir = dir_.string();
  writeFile((temp_.path() / "shared-marker").string(), "keep");
  const std::vector<Refusal> refusals = {
      {"beyond the readings", {"mark", dir, "10"}, kExitProblems, "does not hold plan day 11"},
  };
  expectRefusals(refusals);
  fs::remove(dir_ / "readings");
  EXPECT_EQ(run({"mark", dir, "3"}), kExitProblems);
  EXPECT_NE(said().find("readings: not found"), std::string::npos) << said();
  // The full readings are put back so that the link alone can cause the refusals below.
  writeFile(dir + "/readings", numberedReadings(366));

  // A marker that is a symbolic link is neither written through, replaced nor removed.
  fs::create_symlink(temp_.path() / "shared-marker", dir_ / "marker");
  // Day 3 takes the writing path and day 0 the removing path; both must leave the folder's
  // contents and the link's target as they were.
  for (const char* day : {"3", "0"}) {
    SCOPED_TRACE(day);
    const auto before = contents(dir_);
    EXPECT_EQ(run({"mark", dir, day}), kExitProblems);
    EXPECT_NE(said().find("marker: is a symbolic link"), std::string::npos) << said();
    EXPECT_EQ(contents(dir_), before);
    EXPECT_EQ(readFile((temp_.path() / "shared-marker").string()), "keep");
  }
}

}  // namespace
}  // namespace datatool::reader_testing
