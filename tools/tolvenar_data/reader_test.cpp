// The reader's commands on the command line: init, status, mark and show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>

#include "testing/files.h"
#include "testing/records.h"
#include "tolvenar_data/cli.h"
#include "tolvenar_data/files.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

using testing_support::dayRecord;
using testing_support::readFile;
using testing_support::readingRecord;
using testing_support::writeFile;

std::string numberedDays(int count) {
  std::string days;
  for (int n = 1; n <= count; ++n) {
    days += dayRecord("Text of day " + std::to_string(n) + ".", "Heading " + std::to_string(n));
  }
  return days;
}

std::string numberedReadings(int count, const std::string& prefix = "Reading ") {
  std::string readings;
  for (int n = 1; n <= count; ++n) {
    readings += readingRecord(prefix + std::to_string(n));
  }
  return readings;
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* says;
};

class ReaderCommands : public ::testing::Test {
 protected:
  // Each refusal gives its message and status and leaves the folder exactly as it was.
  void expectRefusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
      SCOPED_TRACE(c.name);
      const auto before = contents(dir_);
      EXPECT_EQ(run(c.args), c.status);
      EXPECT_NE(said().find(c.says), std::string::npos) << said();
      EXPECT_EQ(contents(dir_), before);
    }
  }

  void SetUp() override {
    const fs::path sample = temp_.path() / "share";
    fs::create_directories(sample / "side-by-side");
    writeFile((sample / "splift.pas").string(), numberedDays(366));
    writeFile((sample / "readings").string(), numberedReadings(366));
    writeFile((sample / "side-by-side/readings").string(), numberedReadings(366, "Pair "));
    environment_.sampleData = sample;
    environment_.today = "03-10-2026";  // day 69
  }

  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runDataTool(args, out_, err_, environment_);
  }

  // The folder's names and contents, to show that a command wrote nothing.
  std::map<std::string, std::string> contents(const fs::path& dir) const {
    std::map<std::string, std::string> found;
    if (!fs::exists(dir)) {
      return found;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
      found[entry.path().filename().string()] =
          fs::is_symlink(entry.symlink_status()) ? "-> " + fs::read_symlink(entry).string()
          : entry.is_regular_file()              ? readFile(entry.path().string())
                                                 : "<dir>";
    }
    return found;
  }

  void makeFolder(int days = 366, int readings = 366) {
    fs::create_directories(dir_);
    writeFile((dir_ / "splift.pas").string(), numberedDays(days));
    writeFile((dir_ / "readings").string(), numberedReadings(readings));
  }

  std::string said() const { return out_.str() + err_.str(); }

  testing_support::TempDir temp_;
  fs::path dir_ = temp_.path() / "reading";
  std::ostringstream out_;
  std::ostringstream err_;
  ToolEnvironment environment_;
};

TEST_F(ReaderCommands, InitWritesTheSampleDataAndNeverOverwrites) {
  const std::string dir = dir_.string();
  ASSERT_EQ(run({"init", dir}), kExitOk) << said();
  EXPECT_EQ(readFile(dir + "/splift.pas"), numberedDays(366));
  EXPECT_EQ(readFile(dir + "/readings"), numberedReadings(366));
  EXPECT_NE(out_.str().find("next: cd " + dir + " && tolvenar"), std::string::npos) << said();

  writeFile(dir + "/marker", " 9  ");
  const std::vector<Refusal> refusals = {
      {"files there", {"init", dir}, kExitProblems, "splift.pas: already exists"},
      {"unknown plan", {"init", dir, "--plan", "psalms"}, kExitUsage, "whole or side-by-side"},
      {"plan without value", {"init", dir, "--plan"}, kExitUsage, "needs a value"},
      {"two folders", {"init", dir, dir}, kExitUsage, "init takes one folder"},
      {"unknown option", {"init", dir, "--all"}, kExitUsage, "unknown option '--all'"},
      {"a file, not a folder", {"init", dir + "/marker"}, kExitProblems, "not a folder"},
  };
  expectRefusals(refusals);

  // --force replaces the two data files and never the marker.
  ASSERT_EQ(run({"init", dir, "--plan=side-by-side", "--force"}), kExitOk) << said();
  EXPECT_EQ(readFile(dir + "/readings"), numberedReadings(366, "Pair "));
  EXPECT_EQ(readFile(dir + "/marker"), " 9  ");
  EXPECT_EQ(contents(dir_).size(), 3u);
}

// The next step init prints takes the reader's shell into the folder, whatever its name: a
// leading '-' or '~', quotes, control bytes (written as escapes, never raw).
TEST_F(ReaderCommands, InitNamesTheFolderSoThatTheShellCanEnterIt) {
  const struct {
    std::string folder;
    std::string printed;
  } cases[] = {
      {"plain-name", "plain-name"},
      {"-dash", "./-dash"},
      {"-", "./-"},
      {"~home", "'~home'"},
      {"with blank", "'with blank'"},
      {"it's", "'it'\\''s'"},
      {"esc\x1b[2J\\'", "$'esc\\e[2J\\\\\\''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ASSERT_EQ(run({"init", "--", c.folder}), kExitOk) << said();
    const std::string cd = "cd " + c.printed;
    EXPECT_NE(out_.str().find("\nnext: " + cd + " && tolvenar\n"), std::string::npos) << out_.str();
    EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
    // The reader's shell goes there: the files init wrote are found.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string command = "unset CDPATH; " + cd + " && test -f splift.pas";
      ::execlp("bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cd;
  }
}

TEST_F(ReaderCommands, InitWithoutSampleDataWritesNothing) {
  environment_.sampleData = temp_.path() / "not-installed";
  EXPECT_EQ(run({"init", dir_.string()}), kExitProblems);
  EXPECT_NE(said().find("the sample data is not there"), std::string::npos) << said();
  EXPECT_FALSE(fs::exists(dir_));
}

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
      {"last day marked", " 366", kExitOk, {"plan day 366\n", "plan day 1 of 366: Reading 1\n"}},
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
  EXPECT_EQ(run({"status"}), kExitUsage);
}

TEST_F(ReaderCommands, MarkWritesThePlanDayAsTheProgramDoes) {
  makeFolder(366, 366);
  const std::string dir = dir_.string();
  ASSERT_EQ(run({"mark", dir, "41"}), kExitOk) << said();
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
  ASSERT_EQ(run({"mark", dir, "0"}), kExitOk);
  EXPECT_NE(out_.str().find("nothing marked"), std::string::npos);

  writeFile(dir + "/marker", " 5  ");
  writeFile(dir + "/short/readings", numberedReadings(10));
  const std::vector<Refusal> refusals = {
      {"too large", {"mark", dir, "367"}, kExitUsage, "a number from 0 to 366, not '367'"},
      {"negative", {"mark", dir, "-1"}, kExitUsage, "unknown option '-1'"},
      {"not a number", {"mark", dir, "4x"}, kExitUsage, "not '4x'"},
      {"empty", {"mark", dir, ""}, kExitUsage, "not ''"},
      {"no day", {"mark", dir}, kExitUsage, "a folder and a plan day"},
      {"not a folder", {"mark", dir + "/nowhere", "3"}, kExitProblems, "not a folder"},
  };
  expectRefusals(refusals);
}

TEST_F(ReaderCommands, MarkRefusesWhatTheProgramCouldNotFollow) {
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
  writeFile(dir + "/readings", numberedReadings(366));

  // A marker that is a symbolic link is neither written through, replaced nor removed.
  fs::create_symlink(temp_.path() / "shared-marker", dir_ / "marker");
  for (const char* day : {"3", "0"}) {
    SCOPED_TRACE(day);
    const auto before = contents(dir_);
    EXPECT_EQ(run({"mark", dir, day}), kExitProblems);
    EXPECT_NE(said().find("marker: is a symbolic link"), std::string::npos) << said();
    EXPECT_EQ(contents(dir_), before);
    EXPECT_EQ(readFile((temp_.path() / "shared-marker").string()), "keep");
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

// init suggests --force only where it would have written: over files that are there, not
// beside a link, under a file or on a full disk.
TEST_F(ReaderCommands, InitSuggestsForceOnlyWhereItWouldHelp) {
  const std::string hint = "--force replaces splift.pas and readings (never marker)";
  makeFolder();
  const std::string dir = dir_.string();
  EXPECT_EQ(run({"init", dir}), kExitProblems);
  EXPECT_NE(err_.str().find(hint), std::string::npos) << said();

  fs::remove(dir_ / "readings");
  fs::create_symlink("splift.pas", dir_ / "readings");
  EXPECT_EQ(run({"init", dir}), kExitProblems);
  EXPECT_NE(err_.str().find("readings: is a symbolic link"), std::string::npos) << said();
  EXPECT_EQ(err_.str().find("--force"), std::string::npos) << said();

  writeFile((temp_.path() / "a-file").string(), "x");
  EXPECT_EQ(run({"init", (temp_.path() / "a-file/reading").string()}), kExitProblems);
  EXPECT_NE(err_.str().find("cannot create the folder"), std::string::npos) << said();
  EXPECT_EQ(err_.str().find("--force"), std::string::npos) << said();

  const FileSystemCalls saved = fileSystemCalls();
  fileSystemCalls().write = [](int, const void*, unsigned long) -> long {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_EQ(run({"init", (temp_.path() / "full").string()}), kExitProblems);
  fileSystemCalls() = saved;
  EXPECT_NE(err_.str().find("No space left on device"), std::string::npos) << said();
  EXPECT_EQ(err_.str().find("--force"), std::string::npos) << said();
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
        {"dump", name, out}, {"build", name, out}, {"init", name},  // a missing folder is made
    };
    for (const std::vector<std::string>& args : commands) {
      if (args[0] == "init" && given == missing) {
        continue;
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
  ASSERT_EQ(lines.size(), 25u) << out_.str();
  EXPECT_EQ(lines[2].substr(0, 12), std::string(12, ' '));
  EXPECT_EQ(lines[2].substr(12, 3), "\u250C");  // the frame's corner as its glyph
  EXPECT_NE(lines[4].find("Tuesday"), std::string::npos);
  EXPECT_NE(lines[4].find("March 10, 2026"), std::string::npos);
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
  EXPECT_NE(out_.str().find("\x1b[0;91;44m\u250C"), std::string::npos);   // 12 on 1
  EXPECT_NE(out_.str().find("\x1b[0;93;44mTuesday"), std::string::npos);  // 14 on 1
  ASSERT_EQ(run({"show", dir_.string()}), kExitOk);
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos);
}

TEST_F(ReaderCommands, ShowDrawsDataBytesAsGlyphsOnly) {
  makeFolder();
  std::string days = numberedDays(366);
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
  EXPECT_FALSE(fs::exists(dir_ / "readings"));
  environment_.today = "01-01-1980";
  EXPECT_EQ(run({"show", dir}), kExitProblems);
  EXPECT_NE(said().find("give one with --date"), std::string::npos);
}

}  // namespace
}  // namespace datatool
