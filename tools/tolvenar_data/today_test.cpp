// today: the day in at most three lines, for a login profile.
#include "tolvenar_data/reader_test.h"

namespace datatool::reader_testing {
namespace {

TEST_F(ReaderCommands, TodayPrintsWhatTheProgramShowsToday) {
  makeFolder();
  std::string days = numberedDays(366);
  // Day 69 highlighted, with a text to break and bytes that must never act on a terminal.
  days.replace(68 * 200, 200,
               dayRecord("A longer text of the day, so that it breaks into lines on a narrow "
                         "terminal. Bell\x07 and \x1b]0;title\x07 stay glyphs.",
                         "Feast of day 69*"));
  writeFile((dir_ / "splift.pas").string(), days);
  writeFile((dir_ / "marker").string(), " 41 ");
  const auto before = contents(dir_);
  ASSERT_EQ(run({"today", dir_.string()}), kExitOk) << said();
  EXPECT_EQ(out_.str(),
            "Tuesday, March 10, 2026 (day 69)\n"
            "Feast of day 69\n"
            "plan day 42 of 366: Reading 42\n");
  EXPECT_EQ(err_.str(), "");

  environment_.columns = 30;
  ASSERT_EQ(run({"today", dir_.string(), "--text"}), kExitOk) << said();
  EXPECT_EQ(out_.str(),
            "Tuesday, March 10, 2026 (day 69)\n"
            "Feast of day 69\n"
            "A longer text of the day, so\n"
            "that it breaks into lines on a\n"
            "narrow terminal. Bell\u2022 and\n"
            "\u2190]0;title\u2022 stay glyphs.\n"
            "plan day 42 of 366: Reading 42\n");

  // Colours only on a terminal and never with NO_COLOR; the highlighted text in the screen's
  // highlight colour.
  environment_.outIsTerminal = true;
  ASSERT_EQ(run({"today", dir_.string(), "--text"}), kExitOk) << said();
  EXPECT_NE(out_.str().find("\x1b[93mTuesday, March 10, 2026\x1b[0m (day 69)\n"), std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("\x1b[91mA longer text of the day, so\x1b[0m\n"), std::string::npos);
  EXPECT_EQ(out_.str().find("\x1b]"), std::string::npos);
  EXPECT_EQ(out_.str().find('\x07'), std::string::npos);
  environment_.colourOff = true;
  ASSERT_EQ(run({"today", dir_.string(), "--text"}), kExitOk) << said();
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos) << out_.str();
  EXPECT_EQ(contents(dir_), before);
}

TEST_F(ReaderCommands, TodayIsQuietWhereNoFolderIsSetUp) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;  // nothing: no folder at all
    const char* says;
  };
  const Case cases[] = {
      {"no folder", {}, "is not a folder; tolvenar-data init"},
      {"an empty folder",
       {{"marker", " 4  "}},
       " is not set up for reading: splift.pas and readings are missing; tolvenar-data init"},
      {"the program's leftovers",
       {{"splift.pas", ""}, {"readings", ""}},
       " is not set up for reading: splift.pas and readings are empty; tolvenar-data init"},
      {"no plan",
       {{"splift.pas", numberedDays(366)}},
       " is not set up for reading: readings is missing; tolvenar-data init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    if (!c.files.empty()) {
      fs::create_directories(dir_);
    }
    for (const auto& [name, bytes] : c.files) {
      writeFile((dir_ / name).string(), bytes);
    }
    EXPECT_EQ(run({"today", dir_.string()}), kExitOk);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_EQ(linesOf(err_.str()).size(), 1u) << err_.str();
  }
  // A file where the folder should be: init would refuse it, so it is not advised.
  fs::remove_all(dir_);
  writeFile(dir_.string(), "notes");
  EXPECT_EQ(run({"today", dir_.string()}), kExitOk);
  EXPECT_EQ(err_.str(),
            "tolvenar-data: " + dir_.string() + " is not a folder but a file of that name\n");
  fs::remove(dir_);
  // A folder set up but broken, or a clock the program would ask about, is a failure: in one
  // line as well.
  makeFolder(366, 10);
  writeFile((dir_ / "marker").string(), " 10 ");
  EXPECT_EQ(run({"today", dir_.string()}), kExitProblems);
  EXPECT_EQ(err_.str(), "tolvenar-data: " + (dir_ / "readings").string() +
                            " does not hold plan day 11; tolvenar would report missing data\n");
  EXPECT_EQ(out_.str(), "");
  environment_.today = "01-01-1980";
  EXPECT_EQ(run({"today", dir_.string()}), kExitProblems);
  EXPECT_EQ(linesOf(err_.str()).size(), 1u) << err_.str();

  // One line still, whatever the folder's name holds: a line break is written as an escape.
  environment_.today = "03-10-2026";
  const fs::path odd = temp_.path() / "two\nlines";
  for (const bool made : {false, true}) {
    if (made) {
      fs::create_directories(odd);
    }
    for (const char* command : {"today", "read"}) {
      if (!made && *command == 'r') {
        continue;  // read says only that it is no folder, as every command does
      }
      SCOPED_TRACE(std::string(command) + (made ? " in the folder" : " without it"));
      run({command, odd.string()});
      EXPECT_EQ(linesOf(err_.str()).size(), 1u) << err_.str();
      EXPECT_NE(err_.str().find("two\\x0alines"), std::string::npos) << err_.str();
    }
  }
}

}  // namespace
}  // namespace datatool::reader_testing
