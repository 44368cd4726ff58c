// The reader's commands together: a folder not set up, leftovers of a write, the current folder
// meant without one, and output in the locale's character set.
#include "tolvenar_data/reader_test.h"

namespace datatool::reader_testing {
namespace {

// Outside a reading folder status and read say so, naming the folder and what sets it up.
TEST_F(ReaderCommands, StatusAndReadNameAFolderNotSetUpAndInit) {
  fs::create_directories(dir_);
  InFolder inside(dir_);
  const std::string here = "the current folder (" + fs::current_path().string() + ")";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
    std::string today;
    std::string read;
    bool status;  // whether status says the same, and that tolvenar would report missing data
  };
  const Case cases[] = {
      {"an empty folder",
       {},
       here + " is not set up for reading: splift.pas and readings are missing; tolvenar-data "
              "init . sets it up\n",
       here + " is not set up for reading: readings is missing; tolvenar-data init . sets it up\n",
       true},
      {"the program's leftovers",
       {{"splift.pas", ""}, {"readings", ""}},
       here + " is not set up for reading: splift.pas and readings are empty; tolvenar-data init "
              ". sets it up\n",
       here + " is not set up for reading: readings is empty; tolvenar-data init . sets it up\n",
       true},
      {"no plan",
       {{"splift.pas", numberedDays(366)}},
       here + " is not set up for reading: readings is missing; tolvenar-data init . sets it up\n",
       here + " is not set up for reading: readings is missing; tolvenar-data init . sets it up\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(".")) {
      fs::remove(entry.path());
    }
    for (const auto& [name, bytes] : c.files) {
      writeFile(name, bytes);
    }
    EXPECT_EQ(run({"status"}), kExitProblems);
    if (c.status) {
      std::string status = c.today;
      status.insert(status.find("; tolvenar-data init"), ", so tolvenar would report missing data");
      EXPECT_EQ(said(), status);
    }
    EXPECT_EQ(run({"today"}), kExitOk);
    EXPECT_EQ(err_.str(), "tolvenar-data: " + c.today);
    EXPECT_EQ(run({"read"}), kExitProblems);
    EXPECT_EQ(err_.str(), "tolvenar-data: " + c.read);
  }
}

// What an interrupted write left behind is named by status and check, which leave it, and
// removed by the next command that writes the folder, which says so.
TEST_F(ReaderCommands, LeftoversOfAnInterruptedWriteAreNamedAndThenRemoved) {
  makeFolder();
  const std::string dir = dir_.string();
  const std::string leftover = dir + "/.splift.pas.new-k3x9q0ab";
  writeFile(leftover, "half a splift.pas");
  const std::string named =
      leftover +
      ": left over from an interrupted write; the next init, mark, build or dump here removes "
      "it\n";
  for (const char* command : {"status", "check"}) {
    SCOPED_TRACE(command);
    const auto before = contents(dir_);
    run({command, dir});
    EXPECT_EQ(out_.str().rfind(named, 0), 0u) << out_.str();
    EXPECT_EQ(contents(dir_), before);
  }
  ASSERT_EQ(run({"mark", dir, "5"}), kExitOk) << said();
  EXPECT_EQ(out_.str(), "removed " + leftover +
                            ", left over from an interrupted write\n"
                            "marked plan day 5 read; tolvenar starts at plan day 6: Reading 6\n");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(contents(dir_).size(), 3u);
  run({"status", dir});
  EXPECT_EQ(out_.str().find("left over"), std::string::npos) << out_.str();
}

// Every command given something that is not a folder says that and nothing else, and does
// nothing.
TEST_F(ReaderCommands, EveryCommandGivenWhatIsNotAFolderSaysOnlyThat) {
  const fs::path file = temp_.path() / "a-file";
  const fs::path link = temp_.path() / "a-link";
  const fs::path missing = temp_.path() / "nowhere";
  const std::string out = (temp_.path() / "out").string();
  writeFile(file.string(), "x");
  fs::create_symlink(file, link);
  for (const fs::path& given : {file, link, missing}) {
    const std::string name = given.string();
    const std::vector<std::string> commands[] = {
        {"status", name},    {"check", name},      {"mark", name, "3"},
        {"mark", name, "0"}, {"show", name},       {"show", name, "--date", "2026-03-10"},
        {"dump", name, out}, {"build", name, out}, {"read", name},
        {"init", name},
    };
    for (const std::vector<std::string>& args : commands) {
      if (args[0] == "init" && given == missing) {
        continue;  // init makes a missing folder
      }
      SCOPED_TRACE(args[0] + " " + name);
      EXPECT_EQ(run(args), kExitProblems);
      EXPECT_EQ(err_.str(), "tolvenar-data: " + name + ": not a folder\n");
      EXPECT_EQ(out_.str(), "");
    }
  }
  EXPECT_EQ(readFile(file.string()), "x");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ReaderCommands, WithoutAFolderTheCurrentOneIsMeant) {
  makeFolder();
  const std::string dir = dir_.string();
  fs::create_directories(dir_ / "5");  // a folder whose name is a plan day
  std::map<std::string, std::string> named;
  for (const char* command : {"status", "show", "today"}) {
    run({command, dir});
    named[command] = said();
  }
  InFolder inside(dir_);
  for (const char* command : {"status", "show", "today"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run({command}), kExitOk) << said();
    EXPECT_EQ(said(), named[command]);
  }
  // One argument to mark is the plan day, even where a folder has that name.
  ASSERT_EQ(run({"mark", "5"}), kExitOk) << said();
  EXPECT_EQ(out_.str(), "marked plan day 5 read; tolvenar starts at plan day 6: Reading 6\n");
  EXPECT_EQ(readFile((dir_ / "marker").string()), " 5  ");
  EXPECT_FALSE(fs::exists(dir_ / "5" / "marker"));
  ASSERT_EQ(run({"mark", "0"}), kExitOk) << said();
  EXPECT_FALSE(fs::exists(dir_ / "marker"));
  const std::vector<Refusal> refusals = {
      {"a folder for a plan day", {"mark", "5x"}, kExitUsage, "a number from 0 to 366, not '5x'"},
      {"two folders",
       {"today", ".", "."},
       kExitUsage,
       "today takes at most one folder; 2 arguments were given"},
      {"three for mark", {"mark", ".", "5", "6"}, kExitUsage, "; 3 arguments were given"},
      {"an empty folder name", {"read", ""}, kExitUsage, "an empty folder name"},
  };
  expectRefusals(refusals);
  EXPECT_NE(run({"--help"}), kExitUsage);
  EXPECT_NE(out_.str().find("Without DIR these work on the current folder."), std::string::npos);
}

// Outside a UTF-8 locale every command prints what the program shows there: the frame and the
// glyphs as its ASCII stand-ins, a letter by its plain letters, and any other byte above ASCII
// of a name as an escape; no byte 0x80-0x9F reaches an 8-bit terminal. In UTF-8 the glyphs.
TEST_F(ReaderCommands, OutsideUtf8EveryCommandPrintsTheProgramsAscii) {
  const fs::path dir = temp_.path() / "r\xE2\x82\xAC";  // a name with the euro sign, byte 0x82
  dir_ = dir;
  makeFolder();
  std::string days = numberedDays(366);
  // Day 69: a heading of box corners (double lines, which have no stand-in but "?") and
  // letters, and the same in its text.
  days.replace(68 * 200, 200,
               dayRecord("Caf\x82 \x91sop \xBE\xBC\xBF \x1A end.", "Caf\x82 \xBE\xBC\xBF \x91"));
  writeFile((dir_ / "splift.pas").string(), days);
  environment_.utf8 = false;
  auto ascii = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  const std::vector<std::vector<std::string>> commands = {
      {"show", dir_.string()},      {"today", dir_.string(), "--text"},
      {"status", dir_.string()},    {"check", dir_.string()},
      {"mark", dir_.string(), "0"}, {"show", (dir_ / "none").string()}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    run(args);
    EXPECT_TRUE(ascii(said())) << said();
  }
  run({"today", dir_.string(), "--text"});
  EXPECT_EQ(out_.str(),
            "Tuesday, March 10, 2026 (day 69)\nCafe ??+ ae\nCafe aesop ??+ > end.\n"
            "plan day 1 of 366: Reading 1\n");
  run({"show", dir_.string()});
  const std::vector<std::string> rows = linesOf(out_.str());
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[2], "            +---------+---------------------------------+----------+#");
  EXPECT_NE(rows[9].find("Cafe ??+ a "), std::string::npos) << rows[9];  // one cell each
  run({"status", (dir_ / "none").string()});
  EXPECT_EQ(err_.str(),
            "tolvenar-data: " + temp_.path().string() + "/r\\xe2\\x82\\xac/none: not a folder\n");
  // In UTF-8 the glyphs themselves.
  environment_.utf8 = true;
  run({"today", dir_.string()});
  EXPECT_EQ(linesOf(out_.str())[1], "Caf\u00e9 \u255b\u255d\u2510 \u00e6");
}

}  // namespace
}  // namespace datatool::reader_testing
