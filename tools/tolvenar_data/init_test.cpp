// init: the sample data put into a reading folder, never over a reader's own files.
#include "testing/system_calls.h"
#include "tolvenar_data/reader_test.h"

namespace datatool::reader_testing {
namespace {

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

  {
    const testing_support::SystemCallsRestored restore;
    platform::systemCalls().write = [](int, const void*, std::size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    EXPECT_EQ(run({"init", (temp_.path() / "full").string()}), kExitProblems);
  }
  EXPECT_NE(err_.str().find("No space left on device"), std::string::npos) << said();
  EXPECT_EQ(err_.str().find("--force"), std::string::npos) << said();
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

}  // namespace
}  // namespace datatool::reader_testing
