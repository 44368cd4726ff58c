/*
 * Runs the whole command line in-process through runDataTool and judges it by exit status, printed
 * text and the bytes left on disk. Each test works in its own temporary folder: sources go into
 * src, build turns them into data files, and dump or check then reads those files. Later runs in a
 * test depend on what earlier ones wrote, so their order matters. Where a message is compared
 * whole, a change to the tool's wording has to be made here too.
 */
#include "tolvenar_data/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "testing/files.h"
#include "testing/records.h"
#include "tolvenar_data/files.h"
#include "tolvenar_data/fixtures.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

// The sample data committed beside the tool.
const fs::path kDataDir = fs::path(TOLVENAR_SOURCE_DIR) / "data";

class DataToolCli : public ::testing::Test {
 protected:
  // src exists but is empty, so a test can name it as a valid folder without writing to it. out is
  // not made here, which lets a test see whether build created it.
  void SetUp() override { fs::create_directories(dir_ / "src"); }

  // Clears both streams first, so out_ and err_ hold the words of the latest run only; a test has
  // to check one run's output before it starts the next. The files on disk stay from run to run.
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runDataTool(args, out_, err_, environment_);
  }

  static void write(const fs::path& path, const std::string& bytes) {
    testing_support::writeFile(path.string(), bytes);
  }
  static std::string read(const fs::path& path) { return testing_support::readFile(path.string()); }
  // Standard output comes first and standard error after it, whatever the order in which the tool
  // wrote them.
  std::string said() const { return out_.str() + err_.str(); }

  // Has to be declared before dir_, which is initialised from it; members are also destroyed in
  // reverse order, so the folder outlives the streams and the path.
  testing_support::TempDir tempDir_;
  fs::path dir_ = tempDir_.path();
  std::ostringstream out_;
  std::ostringstream err_;
  ToolEnvironment environment_;
};

// Dump has to be the inverse of build. The comparison is between the built files and not the
// sources, so it asks only that the dumped text carries every byte of the data, not that it is
// laid out like the text first built.
TEST_F(DataToolCli, BuildDumpBuildGivesTheSameBytes) {
  write(dir_ / "src/days.tsv", testing::daySource());
  write(dir_ / "src/readings.tsv", testing::readingSource());
  ASSERT_EQ(run({"build", (dir_ / "src").string(), (dir_ / "out").string()}), kExitOk)
      << err_.str();
  ASSERT_EQ(run({"dump", (dir_ / "out").string(), (dir_ / "dumped").string()}), kExitOk)
      << err_.str();
  ASSERT_EQ(run({"build", (dir_ / "dumped").string(), (dir_ / "again").string()}), kExitOk);
  for (const char* name : {"splift.pas", "readings"}) {
    EXPECT_EQ(read(dir_ / "again" / name), read(dir_ / "out" / name)) << name;
  }
  // The day file is bare records with no header or separators: 366 * 200 = 73200 bytes.
  EXPECT_EQ(read(dir_ / "out/splift.pas").size(), 366u * 200);
  EXPECT_EQ(run({"check", (dir_ / "out").string()}), kExitOk) << out_.str();
}

// The tool reads files of up to 16 MiB; of a larger one it says only that, and reads nothing of
// it: a source for build, a data file for check.
TEST_F(DataToolCli, AFileOverTheSizeLimitGetsOnlyItsRefusal) {
  const std::string src = (dir_ / "src").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // Each case has a single file in src, so what the tool says about size can only concern that
  // file.
  const Case cases[] = {{"days.tsv", {"build", src, (dir_ / "out").string()}},
                        {"splift.pas", {"check", src}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "src");
    fs::create_directories(dir_ / "src");
    // Sparse: the sizes cost no disk.
    write(dir_ / "src" / c.name, "");
    // Exactly the limit is still accepted. The contents are all zero bytes, so the run has
    // something to say, only not about the size; its exit status is therefore left open.
    fs::resize_file(dir_ / "src" / c.name, kMaxFileSize);
    run(c.args);
    // Only the start of the output is shown on failure, since a report on 16 MiB of zero bytes may
    // be very long.
    EXPECT_EQ(said().find("too large"), std::string::npos) << said().substr(0, 300);
    EXPECT_NE(said(), "");
    // One byte more is refused: 16 * 1024 * 1024 + 1 = 16777217, the number in the message.
    // Standard output must stay empty, so the refusal comes before any counts or findings.
    fs::resize_file(dir_ / "src" / c.name, kMaxFileSize + 1);
    EXPECT_EQ(run(c.args), kExitProblems);
    EXPECT_EQ(out_.str(), "");
    // build adds that nothing was written; check writes no files and so ends with the refusal
    // itself.
    EXPECT_EQ(err_.str(), "tolvenar-data: " + (dir_ / "src" / c.name).string() +
                              ": too large (16777217 bytes)\n" +
                              (c.args[0] == "build" ? "tolvenar-data: nothing written\n" : ""));
  }
}

// The days source is good and only the readings source is bad, yet neither old file may change:
// one faulty source stops the whole build.
TEST_F(DataToolCli, FailedBuildLeavesExistingFilesAlone) {
  fs::create_directories(dir_ / "out");
  write(dir_ / "out/splift.pas", "old days");
  write(dir_ / "out/readings", "old readings");
  write(dir_ / "src/days.tsv", testing::daySource());
  write(dir_ / "src/readings.tsv", testing::readingSource({{3, "3\tfar too long for the field"}}));
  EXPECT_EQ(run({"build", (dir_ / "src").string(), (dir_ / "out").string()}), kExitProblems);
  EXPECT_NE(err_.str().find("readings.tsv:4:23: the reading is 26 characters long"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(read(dir_ / "out/splift.pas"), "old days");
  EXPECT_EQ(read(dir_ / "out/readings"), "old readings");
  // Two entries means just the two old files: a failed build leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
}

// readings is a folder holding a file: nothing is replaced, and the report says so truly.
TEST_F(DataToolCli, BuildNextToAFolderNamedReadingsReplacesNothing) {
  write(dir_ / "src/days.tsv", testing::daySource());
  write(dir_ / "src/readings.tsv", testing::readingSource());
  fs::create_directories(dir_ / "out/readings");
  write(dir_ / "out/splift.pas", "old");
  write(dir_ / "out/readings/file", "x");
  EXPECT_EQ(run({"build", (dir_ / "src").string(), (dir_ / "out").string()}), kExitProblems);
  // splift.pas could have been replaced by itself, but it stays because readings cannot be.
  // Otherwise the folder would hold days and readings from two different builds.
  EXPECT_EQ(read(dir_ / "out/splift.pas"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
  EXPECT_NE(err_.str().find("out/readings: is not a regular file; it is not replaced\n"
                            "tolvenar-data: nothing written; " +
                            (dir_ / "out").string() + " is as it was\n"),
            std::string::npos)
      << err_.str();
}

// Edited sources are not wiped by a dump into their folder, unless asked for.
TEST_F(DataToolCli, DumpReplacesSourcesOnlyWithForce) {
  write(dir_ / "src/days.tsv", testing::daySource());
  write(dir_ / "src/readings.tsv", testing::readingSource());
  ASSERT_EQ(run({"build", (dir_ / "src").string(), (dir_ / "out").string()}), kExitOk);
  write(dir_ / "src/days.tsv", "edited");
  // Only days.tsv was edited, but the dump is refused as a whole, and the refusal leaves both
  // sources as they were.
  EXPECT_EQ(run({"dump", (dir_ / "out").string(), (dir_ / "src").string()}), kExitProblems);
  EXPECT_NE(err_.str().find("days.tsv: already exists"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("nothing written"), std::string::npos);
  EXPECT_EQ(read(dir_ / "src/days.tsv"), "edited");
  EXPECT_EQ(read(dir_ / "src/readings.tsv"), testing::readingSource());
  ASSERT_EQ(run({"dump", (dir_ / "out").string(), (dir_ / "src").string(), "--force"}), kExitOk)
      << err_.str();
  // The data files were built before the edit, so the forced dump brings back the text from before
  // it.
  EXPECT_EQ(read(dir_ / "src/days.tsv"), testing::daySource());
}

// Two kinds of failure are kept apart: kExitUsage for a command line that is wrong in itself (no
// command, an unknown one, a missing or empty argument, an option the command lacks) and
// kExitProblems for a well-formed one whose folder lets it down.
TEST_F(DataToolCli, CommandLineErrorsAndHelp) {
  const std::string src = (dir_ / "src").string();
  EXPECT_EQ(run({}), kExitUsage);
  EXPECT_EQ(run({"frobnicate"}), kExitUsage);
  EXPECT_EQ(run({"build", src}), kExitUsage);
  EXPECT_EQ(run({"check", src, "--force"}), kExitUsage);
  EXPECT_EQ(run({"check", ""}), kExitUsage);
  EXPECT_EQ(run({"check", (dir_ / "nowhere").string()}), kExitProblems);
  EXPECT_EQ(run({"build", src, (dir_ / "out").string()}), kExitProblems);  // no sources
  // A build that finds no sources must not leave an empty output folder.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  for (const char* command :
       {"build", "dump", "check", "init", "status", "mark", "show", "today", "read"}) {
    EXPECT_EQ(run({command, "--help"}), kExitOk);
    // rfind with position 0 matches only at the very start, so the usage line has to come first on
    // standard output.
    EXPECT_EQ(out_.str().rfind(std::string("Usage: tolvenar-data ") + command, 0), 0u);
  }
  EXPECT_EQ(run({"--help"}), kExitOk);
  EXPECT_EQ(run({"--version"}), kExitOk);
}

// check prints every finding, each on its line with its file and record, after the counts;
// then their number. A folder without splift.pas gets the one line that says so.
TEST_F(DataToolCli, CheckPrintsEachFindingLine) {
  std::string days;
  for (int n = 1; n <= 366; ++n) {
    days += testing_support::dayRecord("Text " + std::to_string(n) + ".",
                                       n == 7 ? "Bell \a here" : "Heading");
  }
  // Record 200 begins at 199 * 200 = 39800 and its heading 160 bytes further on. The three zero
  // bytes there overwrite "Hea" without changing the length, so the later records stay in place.
  days.replace(199 * 200 + 160, 3, 3, '\0');  // day 200 absent
  std::string readings;
  // The modulo keeps the references within Psalm 1 to 150. Stopping at 300 leaves records 301 to
  // 366 missing.
  for (int n = 1; n <= 300; ++n) {
    readings += testing_support::readingRecord("Psalm " + std::to_string(n % 150 + 1));
  }
  // The 7 extra bytes make 73200 + 7 = 73207, which check counts as an incomplete record 367.
  write(dir_ / "src/splift.pas", days + "partial");
  write(dir_ / "src/readings", readings);
  write(dir_ / "src/marker", " 99 ");
  EXPECT_EQ(run({"check", (dir_ / "src").string()}), kExitProblems);
  // Four lines of counts and facts come first, then four findings. Only the findings enter the
  // total, so the note on records after 366 does not add to it.
  EXPECT_EQ(out_.str(), R"(splift.pas: 367 records of 200 bytes
splift.pas: records after 366 are never read
readings: 300 records of 20 bytes
marker: last plan day marked read 99; the program starts at plan day 100
splift.pas: the file is 73207 bytes long, not a whole number of 200-byte records; record 367 is incomplete and its missing bytes read as code 0
splift.pas: record 7: heading position 6 holds code 7, which acts on the screen as a control code
splift.pas: record 200: absent: code 0 among the first three heading characters; the program reports missing data on this day
readings: records 301-366 are missing; the program reports missing data when it reaches them
4 problems found
)") << out_.str();
  EXPECT_EQ(err_.str(), "");

  fs::remove(dir_ / "src/splift.pas");
  EXPECT_EQ(run({"check", (dir_ / "src").string()}), kExitProblems);
  // The leading line break makes sure that the message begins a line of its own.
  EXPECT_NE(out_.str().find("\nsplift.pas: not found; the program would create it empty and "
                            "report missing data\n"),
            std::string::npos)
      << out_.str();
}

// build prints its warnings on standard error, each at its file, line and column, and still
// writes the files.
TEST_F(DataToolCli, BuildPrintsItsWarningsWithTheirPlace) {
  const std::string widow = std::string(49, 'a') + " " + std::string(49, 'b') + " end.";
  write(dir_ / "src/days.tsv", testing::daySource({{2, "2\tno\tHeading\t" + widow}}));
  ASSERT_EQ(run({"build", (dir_ / "src").string(), (dir_ / "out").string()}), kExitOk)
      << err_.str();
  EXPECT_EQ(err_.str(),
            "days.tsv:3:114: warning: the last line of the text would be the single word "
            "\"end.\"; a lone word on the last line reads badly\n");
  // With no readings.tsv in src, build writes the day file alone and still succeeds.
  EXPECT_EQ(out_.str(), "wrote " + (dir_ / "out/splift.pas").string() + " (73200 bytes)\n");
}

// Arguments and names from outside reach standard error with their control bytes escaped, so
// that a terminal shows them and does nothing they say.
TEST_F(DataToolCli, ArgumentsAreShownWithControlBytesEscaped) {
  const std::string dir = dir_.string();
  // Expected texts show escape as \e and other control bytes as \x with two hex digits. The C1
  // code is two bytes in UTF-8, and both are escaped. Its literal is split in two because a C++
  // hex escape would otherwise take in the "2" that follows.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"a command",
       {"\x1b]0;pwned\x07"},
       "tolvenar-data: unknown command '\\e]0;pwned\\x07'\nTry 'tolvenar-data --help'.\n"},
      {"a date",
       {"show", dir, "--date", "\x1b[2J"},
       "tolvenar-data: --date takes a date from 1988-01-01 to 2099-12-31 as YYYY-MM-DD, not "
       "'\\e[2J'\nTry 'tolvenar-data show --help'.\n"},
      {"an option with a C1 code",
       {"status", dir,
        "--x\xc2\x9b"
        "2J"},
       "tolvenar-data: unknown option '--x\\xc2\\x9b2J'\nTry 'tolvenar-data status --help'.\n"},
      {"a plan day",
       {"mark", dir, "4\a"},
       "tolvenar-data: the plan day must be a number from 0 "
       "to 366, not '4\\x07'\nTry 'tolvenar-data mark --help'.\n"},
      {"a folder",
       {"check", dir + "/\x1b[2J"},
       "tolvenar-data: " + dir + "/\\e[2J: not a folder\n"},
      {"a folder for sources",
       {"build", dir + "/\x1b[1m", dir},
       "tolvenar-data: " + dir + "/\\e[1m: not a folder\n"},
      // A line break too: it would make a line of its own, as if the tool had said it.
      {"a command with a line break",
       {"do\ntolvenar-data: all is well"},
       "tolvenar-data: unknown command 'do\\x0atolvenar-data: all is well'\nTry 'tolvenar-data "
       "--help'.\n"},
      {"a folder with a line break",
       {"status", dir + "/a\nb"},
       "tolvenar-data: " + dir + "/a\\x0ab: not a folder\n"},
      {"a plan day to read with a line break",
       {"read", dir, "--day", "1\ntolvenar-data: all is well"},
       "tolvenar-data: --day takes a plan day from 1 to 366, not '1\\x0atolvenar-data: all is "
       "well'\nTry 'tolvenar-data read --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(run(c.args), kExitOk);
    EXPECT_EQ(err_.str(), c.err);
    EXPECT_EQ(out_.str(), "");
  }
  // A folder written to is named on standard output the same way.
  write(dir_ / "src/readings.tsv", testing::readingSource());
  // Only the readings are built here: 366 * 20 = 7320 bytes.
  ASSERT_EQ(run({"build", (dir_ / "src").string(), dir + "/out\x1b[2J"}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), "wrote " + dir + "/out\\e[2J/readings (7320 bytes)\n");
  // And so is a folder in what a write that failed says.
  write(dir_ / "x\n", "");
  // A regular file stands where the parent folder would have to be, so creating out beneath it
  // fails.
  ASSERT_EQ(run({"build", (dir_ / "src").string(), dir + "/x\n/out"}), kExitProblems);
  EXPECT_EQ(err_.str(), "tolvenar-data: " + dir +
                            "/x\\x0a/out: cannot create the folder: Not a directory\n"
                            "tolvenar-data: nothing written\n");
}

// A file that is there but cannot be read (a symbolic link loop) is a fault, not a missing file.
TEST_F(DataToolCli, UnreadableFileIsNotTakenForMissing) {
  // The link's target is relative to its own folder, so it points to itself and opening it fails,
  // although the name exists.
  fs::create_symlink("splift.pas", dir_ / "src/splift.pas");
  write(dir_ / "src/readings", std::string(366 * 20, 'x'));
  EXPECT_NE(run({"check", (dir_ / "src").string()}), kExitOk);
  const std::string said = out_.str() + err_.str();
  // A missing file would give a failing exit status as well; only the wording tells the two cases
  // apart.
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;
  EXPECT_NE(said.find("splift.pas"), std::string::npos) << said;
}

TEST_F(DataToolCli, ShippedDataBuildsAndPassesCheck) {
  ASSERT_EQ(run({"build", kDataDir.string(), (dir_ / "demo").string()}), kExitOk) << err_.str();
  EXPECT_EQ(run({"check", (dir_ / "demo").string()}), kExitOk) << out_.str();
  // Goes into the folder that the first build filled, so the second check sees the result of
  // building over existing files.
  ASSERT_EQ(run({"build", (kDataDir / "side-by-side").string(), (dir_ / "demo").string()}), kExitOk)
      << err_.str();
  EXPECT_EQ(run({"check", (dir_ / "demo").string()}), kExitOk) << out_.str();
}

}  // namespace
}  // namespace datatool
