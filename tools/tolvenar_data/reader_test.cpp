// The reader's commands on the command line: init, status, mark, show, today and read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/system_calls.h"
#include "testing/files.h"
#include "testing/records.h"
#include "tolvenar_data/cli.h"
#include "tolvenar_data/files.h"
#include "tolvenar_data/passage.h"
#include "tolvenar_data/programs.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

using testing_support::dayRecord;
using testing_support::linesOf;
using testing_support::numberedDays;
using testing_support::numberedReadings;
using testing_support::readFile;
using testing_support::readingRecord;
using testing_support::writeFile;

// The current folder for as long as it lives.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

// A `bible` of the test's own first on PATH for as long as it lives: it writes its current
// folder and its arguments, one a line, to `log`, then runs `body`. Without a body, PATH holds
// no bible at all.
class FakeBible {
 public:
  FakeBible(const fs::path& dir, const fs::path& log, const std::string& body)
      : previous_(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
    fs::create_directories(dir);
    if (!body.empty()) {
      const fs::path script = dir / "bible";
      writeFile(script.string(), "#!/bin/sh\npwd >'" + log.string() +
                                     "'\nprintf '%s\\n' \"$@\" >>'" + log.string() + "'\n" + body +
                                     "\n");
      fs::permissions(script, fs::perms::owner_all);
    }
    ::setenv("PATH", (body.empty() ? dir.string() : dir.string() + ":" + previous_).c_str(), 1);
  }
  ~FakeBible() { ::setenv("PATH", previous_.c_str(), 1); }
  FakeBible(const FakeBible&) = delete;
  FakeBible& operator=(const FakeBible&) = delete;

 private:
  std::string previous_;
};

// Chapters as the bible program prints them with -l0: a heading, then one line a verse.
std::string printedChapter(const std::string& heading, int verses) {
  std::string text = "\n" + heading + "\n\n";
  for (int verse = 1; verse <= verses; ++verse) {
    text +=
        "  " + std::to_string(verse) + " Verse " + std::to_string(verse) + " of " + heading + ".\n";
  }
  return text;
}

bool bibleInstalled() {
  return runCollecting({"bible", "-l0", "Gen1:1-1:1"}).startError != ENOENT;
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
  // A highlighted day is said in plain words, not in the data format's.
  std::string days = numberedDays(366);
  days.replace(68 * 200 + 160, 40, "Feast of day 69*" + std::string(24, ' '));
  writeFile((dir_ / "splift.pas").string(), days);
  fs::remove(dir_ / "marker");
  ASSERT_EQ(run({"status", dir_.string()}), kExitOk) << said();
  EXPECT_NE(out_.str().find("today: 2026-03-10, day 69 of the year: \"Feast of day 69\", a "
                            "highlighted day: tolvenar shows its text in the highlight colour\n"),
            std::string::npos)
      << out_.str();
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
  EXPECT_NE(said().find("status takes at most one folder; 2 given"), std::string::npos) << said();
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
      {"no day", {"mark", dir}, kExitUsage, "the plan day must be a number from 0 to 366, not '/"},
      {"nothing", {"mark"}, kExitUsage, "a plan day, or a folder and a plan day; 0 given"},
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

  const platform::SystemCalls saved = platform::systemCalls();
  platform::systemCalls().write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_EQ(run({"init", (temp_.path() / "full").string()}), kExitProblems);
  platform::systemCalls() = saved;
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
      {"an empty folder", {{"marker", " 4  "}}, "(splift.pas is missing); tolvenar-data init"},
      {"the program's leftovers",
       {{"splift.pas", ""}, {"readings", ""}},
       "(splift.pas is empty); tolvenar-data init"},
      {"no plan", {{"splift.pas", numberedDays(366)}}, "(readings is missing)"},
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
      {"two folders", {"today", ".", "."}, kExitUsage, "today takes at most one folder; 2 given"},
      {"three for mark", {"mark", ".", "5", "6"}, kExitUsage, "3 given"},
      {"an empty folder name", {"read", ""}, kExitUsage, "an empty folder name"},
  };
  expectRefusals(refusals);
  EXPECT_NE(run({"--help"}), kExitUsage);
  EXPECT_NE(out_.str().find("Without DIR these work on the current folder."), std::string::npos);
}

TEST_F(ReaderCommands, InitOverTheProgramsLeftovers) {
  // What tolvenar leaves where it found no data: two empty files.
  fs::create_directories(dir_);
  const std::string dir = dir_.string();
  writeFile(dir + "/splift.pas", "");
  writeFile(dir + "/readings", "");
  writeFile(dir + "/marker", "");
  ASSERT_EQ(run({"init", dir}), kExitOk) << said();
  EXPECT_EQ(readFile(dir + "/splift.pas"), numberedDays(366));
  EXPECT_EQ(readFile(dir + "/readings"), numberedReadings(366));
  EXPECT_EQ(readFile(dir + "/marker"), "");  // never init's to touch

  // Anything else is no leftover, and nothing is written.
  writeFile((temp_.path() / "empty").string(), "");
  struct Leftover {
    const char* name;
    void (*make)(const fs::path& dir, const fs::path& empty);
    const char* says;
  };
  const Leftover leftovers[] = {
      {"one file not empty",
       [](const fs::path& d, const fs::path&) {
         writeFile((d / "splift.pas").string(), "");
         writeFile((d / "readings").string(), " ");
       },
       "readings: already exists"},
      {"a link to an empty file",
       [](const fs::path& d, const fs::path& empty) {
         writeFile((d / "readings").string(), "");
         fs::create_symlink(empty, d / "splift.pas");
       },
       "splift.pas: is a symbolic link"},
      {"an empty folder",
       [](const fs::path& d, const fs::path&) { fs::create_directory(d / "readings"); },
       "readings: is not a regular file"},
  };
  for (const Leftover& leftover : leftovers) {
    SCOPED_TRACE(leftover.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    leftover.make(dir_, temp_.path() / "empty");
    expectRefusals({{leftover.name, {"init", dir}, kExitProblems, leftover.says}});
  }
}

TEST_F(ReaderCommands, ReadAsksForEveryVerseAndShowsWhatIsPrinted) {
  makeFolder();
  std::string readings = numberedReadings(366);
  readings.replace(2 * 20, 20, readingRecord("2 Thess 1; Jude"));
  writeFile((dir_ / "readings").string(), readings);
  writeFile((dir_ / "marker").string(), " 2  ");
  const std::string printed =
      printedChapter("2 Thessalonians 1", 12) + printedChapter("Jude 1", 25);
  writeFile((temp_.path() / "printed").string(), printed);
  const fs::path log = temp_.path() / "log";
  FakeBible bible(temp_.path() / "bin", log, "cat '" + (temp_.path() / "printed").string() + "'");
  const std::string expected = "plan day 3 of 366: 2 Thess 1; Jude\n" + printed;
  const auto before = contents(dir_);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", dir_.string(), "--day", "3"},
        std::vector<std::string>{"read", dir_.string()}}) {
    ASSERT_EQ(run(args), kExitOk) << said();
    EXPECT_EQ(out_.str(), expected);
    EXPECT_EQ(err_.str(), "");
    // Each part asked for by every chapter and verse, from the root folder, where no file of
    // the reader's can stand in for the program's data.
    EXPECT_EQ(readFile(log.string()), "/\n-l0\n2Thess1:1-1:12\nJude1:1-1:25\n");
  }
  EXPECT_EQ(contents(dir_), before);

  // No control byte bible prints reaches the terminal, and outside a UTF-8 locale only ASCII
  // does (é as e, a byte that is no UTF-8 as "?"); in one, é as it is.
  std::string hostile = printed;
  hostile.replace(hostile.find("Verse 1 of Jude"), 5, "Verse \x1b[2J\xc3\xa9\xff\xc2\x9b");
  writeFile((temp_.path() / "printed").string(), hostile);
  ASSERT_EQ(run({"read", dir_.string()}), kExitOk) << said();
  std::string shown = expected;
  shown.replace(shown.find("Verse 1 of Jude"), 5, "Verse ?[2Je??");
  EXPECT_EQ(out_.str(), shown);
  environment_.utf8 = true;
  ASSERT_EQ(run({"read", dir_.string()}), kExitOk) << said();
  shown = expected;
  shown.replace(shown.find("Verse 1 of Jude"), 5, "Verse ?[2J\xc3\xa9??");
  EXPECT_EQ(out_.str(), shown);
  environment_.utf8 = false;
  writeFile((temp_.path() / "printed").string(), printed);

  // Broken to the terminal's width.
  environment_.columns = 20;
  ASSERT_EQ(run({"read", dir_.string()}), kExitOk) << said();
  const std::vector<std::string> narrow = linesOf(out_.str());
  EXPECT_EQ(narrow[5], "  1 Verse 1 of 2");
  EXPECT_EQ(narrow[6], "Thessalonians 1.");
  for (const std::string& line : narrow) {
    EXPECT_LE(line.size(), 20u) << line;
  }

  // On a terminal, through the pager, run by the shell with the text on its input.
  environment_.columns = 80;
  environment_.outIsTerminal = true;
  environment_.pager = "cat >'" + (temp_.path() / "paged").string() + "'";
  ASSERT_EQ(run({"read", dir_.string()}), kExitOk) << said();
  EXPECT_EQ(readFile((temp_.path() / "paged").string()), expected);
  EXPECT_EQ(out_.str(), "");
  environment_.pager = "exit 3";
  EXPECT_EQ(run({"read", dir_.string()}), kExitProblems);
  EXPECT_EQ(err_.str(), "tolvenar-data: the pager 'exit 3' failed (exit status 3)\n");

  // A pager that quits before it has read everything (q in less) is no failure: the whole
  // Psalms, more than a pipe holds, and a pager that reads nothing.
  readings.replace(2 * 20, 20, readingRecord("Ps"));
  writeFile((dir_ / "readings").string(), readings);
  std::string psalms;
  for (int psalm = 1; psalm <= 150; ++psalm) {
    psalms += printedChapter("Psalms " + std::to_string(psalm), verseCount(18, psalm));
  }
  writeFile((temp_.path() / "printed").string(), psalms);
  ASSERT_GT(psalms.size(), 65536u);
  environment_.pager = "exit 0";
  EXPECT_EQ(run({"read", dir_.string()}), kExitOk) << said();
  EXPECT_EQ(said(), "");
}

TEST_F(ReaderCommands, ReadSaysWhatWentWrongAndShowsNoWrongPassage) {
  makeFolder(366, 5);
  std::string readings = numberedReadings(5);
  readings.replace(2 * 20, 20, readingRecord("2 Thess 1; Jude"));
  readings.replace(3 * 20, 20, readingRecord("Hezekiah 3"));
  writeFile((dir_ / "readings").string(), readings);
  const std::string dir = dir_.string();
  const fs::path log = temp_.path() / "log";
  struct Case {
    const char* name;
    std::string body;  // of the fake bible; empty: none installed
    const char* day;
    int status;
    std::string says;
    bool asked;  // whether bible was run at all
  };
  const std::string asked = "bible 2Thess1:1-1:12 Jude1:1-1:25";
  const Case cases[] = {
      {"not installed", "", "3", kExitProblems,
       "tolvenar-data: no Bible text is installed: install the package bible-kjv or "
       "sword-text-kjv (tolvenar-data bibles lists what is installed)\n",
       false},
      {"an unknown book", "echo \"Bad Book: 'x'\" >&2", "3", kExitProblems,
       "tolvenar-data: " + asked + " failed: Bad Book: 'x'\n", true},
      {"an exit status", "exit 3", "3", kExitProblems,
       "tolvenar-data: " + asked + " failed (exit status 3)\n", true},
      {"a complaint with control bytes", "printf 'Bad \\033[2J\\n' >&2; exit 1", "3", kExitProblems,
       "tolvenar-data: " + asked + " failed (exit status 1): Bad ?[2J\n", true},
      {"a signal", "kill -KILL $$", "3", kExitProblems, "failed (signal 9)", true},
      {"no end of text", "yes '  1 Verse.'", "3", kExitProblems,
       "tolvenar-data: " + asked + " printed more than 16 MB, more than the whole Bible\n", true},
      {"the wrong passage", "printf '\\nGenesis 1\\n\\n  2 And the earth.\\n'", "3", kExitProblems,
       "tolvenar-data: plan day 3 (\"2 Thess 1; Jude\"), asked for as 2Thess1:1-1:12 "
       "Jude1:1-1:25: bible printed Genesis 1:2 where 2 Thessalonians 1:1 belongs\n",
       true},
      {"no book of the Bible", "exit 0", "4", kExitProblems,
       "tolvenar-data: plan day 4 (\"Hezekiah 3\"): 'Hezekiah 3' does not begin with a book of "
       "the Bible\n",
       false},
      {"a plan day not there", "exit 0", "6", kExitProblems,
       "tolvenar-data: " + (dir_ / "readings").string() + " does not hold plan day 6\n", false},
      {"no plan day", "exit 0", "367", kExitUsage, "--day takes a plan day from 1 to 366", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log);
    FakeBible bible(temp_.path() / (c.body.empty() ? "empty-bin" : "bin"), log, c.body);
    EXPECT_EQ(run({"read", dir, "--day", c.day}), c.status);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_EQ(fs::exists(log), c.asked);
  }
}

// Whether `pid` is gone: no longer there, or a zombie left for init to reap. Waits for it a
// little, as a killed process takes its moment to go.
bool processGone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.find(") Z ") != std::string::npos) {
      return true;
    }
    ::usleep(10000);
  }
  return false;
}

// A bible that never ends, or goes quiet, or keeps printing, is stopped with everything it
// started, and said to be in one line; one that printed the passage and ended is shown even
// while a child it left behind holds its output open.
TEST_F(ReaderCommands, ReadWaitsForTheBibleProgramOnlySoLong) {
  makeFolder();
  std::string readings = numberedReadings(366);
  readings.replace(2 * 20, 20, readingRecord("Jude"));
  writeFile((dir_ / "readings").string(), readings);
  const fs::path printed = temp_.path() / "printed";
  writeFile(printed.string(), printedChapter("Jude 1", 25));
  const fs::path log = temp_.path() / "log";
  const std::string child = (temp_.path() / "child").string();
  // Each leaves the pid of a child of its own in `child`, to show that it was stopped too.
  const std::string sleeper = "sleep 100000 & echo $! >'" + child + "'; ";
  environment_.bibleWaits = {std::chrono::milliseconds(300), std::chrono::milliseconds(1500)};
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string says;
  };
  const std::string bible = "tolvenar-data: bible Jude1:1-1:25 ";
  const Case cases[] = {
      {"never ends", sleeper + "wait", kExitProblems,
       bible + "printed nothing for 0.3 seconds and was stopped\n"},
      {"prints, then never ends", "cat '" + printed.string() + "'; " + sleeper + "wait",
       kExitProblems, bible + "printed nothing more for 0.3 seconds and was stopped\n"},
      {"prints and prints", sleeper + "while :; do echo; sleep 0.1; done", kExitProblems,
       bible + "had not finished after 1.5 seconds and was stopped\n"},
      {"prints and ends, a child holding its output",
       "cat '" + printed.string() + "'; " + sleeper + "exit 0", kExitOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(child);
    FakeBible fake(temp_.path() / "bin", log, c.body);
    EXPECT_EQ(run({"read", dir_.string(), "--day", "3"}), c.status);
    EXPECT_EQ(err_.str(), c.says);
    EXPECT_EQ(out_.str(), c.status == kExitOk
                              ? "plan day 3 of 366: Jude\n" + printedChapter("Jude 1", 25)
                              : "");
    const std::string pid = readFile(child);
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(processGone(std::stoi(pid))) << "the child " << pid << " of bible is still there";
  }
  EXPECT_EQ(secondsText(std::chrono::milliseconds(5000)), "5 seconds");
  EXPECT_EQ(secondsText(std::chrono::milliseconds(1000)), "1 second");
}

// An ending signal that comes while read waits for another program is passed on to it; read
// waits for it to end and then ends by the signal, with nothing more to say. A pager that takes
// ^C and goes on, as less does, is the reader's to quit.
TEST_F(ReaderCommands, ReadPassesEndingSignalsOnAndWaitsForThePrograms) {
  makeFolder();
  std::string readings = numberedReadings(366);
  readings.replace(2 * 20, 20, readingRecord("Jude"));
  writeFile((dir_ / "readings").string(), readings);
  const fs::path printed = temp_.path() / "printed";
  writeFile(printed.string(), printedChapter("Jude 1", 25));
  const fs::path log = temp_.path() / "log";
  const std::string got = (temp_.path() / "got").string();
  // The program sends the signal to the tool, its parent, and says when it got it passed on.
  auto receiver = [&got](const char* signal, const char* then) {
    return std::string("trap 'echo ") + signal + " >>\'" + got + "\'; " + then + "' " + signal +
           "; kill -" + signal +
           " $PPID; i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done";
  };
  struct Case {
    const char* name;
    std::string bible;
    std::string pager;  // empty: the output is no terminal
    int ending;
    int status;
  };
  const std::string cat = "cat '" + printed.string() + "'";
  const Case cases[] = {
      {"TERM to bible", receiver("TERM", "exit 3"), "", SIGTERM, kExitProblems},
      {"INT to bible", receiver("INT", "exit 3"), "", SIGINT, kExitProblems},
      {"HUP to the pager", cat, "cat >/dev/null; " + receiver("HUP", "exit 0"), SIGHUP,
       kExitProblems},
      {"QUIT to the pager, which it ends", cat,
       "cat >/dev/null; " + receiver("QUIT", "kill -KILL $$"), SIGQUIT, kExitProblems},
      {"INT to the pager, which goes on", cat, "cat >/dev/null; " + receiver("INT", "exit 0"), 0,
       kExitOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(got);
    FakeBible fake(temp_.path() / "bin", log, c.bible);
    environment_.outIsTerminal = !c.pager.empty();
    environment_.pager = c.pager;
    EXPECT_EQ(run({"read", dir_.string(), "--day", "3"}), c.status);
    EXPECT_EQ(endingSignal(), c.ending);
    EXPECT_EQ(err_.str(), "");
    // Passed on, and the program ended before read did.
    const std::string name = c.name;
    EXPECT_EQ(readFile(got), name.substr(0, name.find(' ')) + "\n");
  }
}

// The installed King James text itself: a day of two books shows both, whole, in order, and
// each chapter under its heading, the first one too when bible prints none above it.
TEST_F(ReaderCommands, ReadShowsBothPassagesOfADayInOrder) {
  if (!bibleInstalled()) {
    GTEST_SKIP() << "the bible program is not installed (Debian package bible-kjv)";
  }
  struct Chapter {
    std::string heading;
    int first;
    int last;
  };
  struct Case {
    const char* reference;
    std::vector<Chapter> chapters;
    const char* text;  // the beginning of the first verse
  };
  const Case cases[] = {
      {"1 Kgs 22; 2 Kgs 1",
       {{"1 Kings 22", 1, 53}, {"2 Kings 1", 1, 18}},
       "  1 And they continued three years without war"},
      {"Gen 1:26-2:3", {{"Genesis 1", 26, 31}, {"Genesis 2", 1, 3}}, "  26 And God said"},
  };
  makeFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    std::string readings = numberedReadings(366);
    readings.replace(2 * 20, 20, readingRecord(c.reference));
    writeFile((dir_ / "readings").string(), readings);
    ASSERT_EQ(run({"read", dir_.string(), "--day", "3"}), kExitOk) << said();
    // The headings in order, and under each its verses from the first to the last.
    std::vector<std::string> headings;
    std::map<std::string, std::vector<int>> verses;
    const std::vector<std::string> lines = linesOf(out_.str());
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "plan day 3 of 366: " + std::string(c.reference));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (!line.empty() && line[0] != ' ' && lines[i - 1].empty()) {
        headings.push_back(line);
      } else if (line.starts_with("  ")) {
        verses[headings.empty() ? "" : headings.back()].push_back(std::stoi(line.substr(2)));
      }
    }
    std::vector<std::string> expectedHeadings;
    std::map<std::string, std::vector<int>> expectedVerses;
    for (const Chapter& chapter : c.chapters) {
      expectedHeadings.push_back(chapter.heading);
      for (int verse = chapter.first; verse <= chapter.last; ++verse) {
        expectedVerses[chapter.heading].push_back(verse);
      }
    }
    EXPECT_EQ(headings, expectedHeadings);
    EXPECT_EQ(verses, expectedVerses);
    EXPECT_TRUE(lines[4].starts_with(c.text)) << lines[4];
  }
}

}  // namespace
}  // namespace datatool
