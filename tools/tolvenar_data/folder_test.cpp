// The tool finds and judges a folder's files as the program does: the spelling it takes, the
// files that end its start-up, the marker it writes; and a mark made while the program starts.
#include "tolvenar_data/folder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "data/data_files.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "platform/system_calls.h"
#include "testing/files.h"
#include "testing/records.h"
#include "testing/system_calls.h"
#include "tolvenar_data/cli.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

using testing_support::readFile;
using testing_support::writeFile;

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::writeNumberedDataFiles();
    environment_.today = "03-10-2026";
  }

  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runDataTool(args, out_, err_, environment_);
  }
  std::string said() const { return out_.str() + err_.str(); }
  bool says(const std::string& text) const { return said().find(text) != std::string::npos; }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir temp_;
  std::string dir_ = temp_.path().string();
  std::ostringstream out_;
  std::ostringstream err_;
  ToolEnvironment environment_;
};

// What status and check say of each file, in the words both use; the folder is left as it was.
TEST_F(FolderTest, StatusAndCheckSayWhatTolvenarDoesWithEachFile) {
  struct Case {
    const char* name;
    void (*make)();
    int status;
    std::vector<std::string> statusSays;
    std::string checkSays;
  };
  const Case cases[] = {
      {"marker in another spelling",
       [] { writeFile("MARKER", "  9 "); },
       kExitOk,
       {"marker: tolvenar reads DIR/MARKER (it finds its files regardless of letter case)\n",
        "marked read: plan day 9\n", "next reading: plan day 10 of 366: Reading 10\n"},
       "marker: last plan day marked read 9; the program starts at plan day 10\n"},
      {"two spellings",
       [] {
         writeFile("Marker", " 7  ");
         writeFile("MARKER", " 3  ");
       },
       kExitOk,
       {"marker: tolvenar reads DIR/MARKER (it finds its files regardless of letter case); it "
        "passes over DIR/Marker (of names that differ only in letter case it takes marker "
        "itself, else the first in byte order)\n",
        "marked read: plan day 3\n"},
       "the program starts at plan day 4\n"},
      {"the exact name and another",
       [] {
         writeFile("marker", " 7  ");
         writeFile("MARKER", " 3  ");
       },
       kExitOk,
       {"marker: tolvenar reads DIR/marker; it passes over DIR/MARKER", "plan day 7\n"},
       "the program starts at plan day 8\n"},
      {"data files in other spellings",
       [] {
         // Readings that read can show, so that check has nothing to say of them.
         std::string readings;
         for (int n = 1; n <= 366; ++n) {
           readings += testing_support::readingRecord("Psalm " + std::to_string(n % 150 + 1));
         }
         writeFile("readings", readings);
         fs::rename("splift.pas", "Splift.Pas");
         fs::rename("readings", "READINGS");
       },
       kExitOk,
       {"splift.pas: tolvenar reads DIR/Splift.Pas", "readings: tolvenar reads DIR/READINGS",
        "today: 2026-03-10, day 69 of the year: \"Heading 69\"\n"},
       "no problems found\n"},
      {"a FIFO",
       [] {
         fs::remove("readings");
         ASSERT_EQ(mkfifo("readings", 0666), 0);
       },
       kExitProblems,
       {"readings: DIR/readings is a FIFO, not a regular file: tolvenar stops at start-up with "
        "error 75; put the data file itself in its place\n"},
       "readings: DIR/readings is a FIFO, not a regular file: tolvenar stops at start-up with "
       "error 75"},
      {"a dangling link in another spelling",
       [] { fs::create_symlink("nowhere", "Marker"); },
       kExitProblems,
       {"marker: DIR/Marker is a symbolic link that leads to no file (its target is missing, or "
        "links lead in a circle): tolvenar stops at start-up with error 75; remove it; tolvenar "
        "makes a new marker at the first mark\n"},
       "marker: DIR/Marker is a symbolic link that leads to no file"},
      {"an empty marker",
       [] { writeFile("marker", ""); },
       kExitOk,
       {"marker is empty: tolvenar removes it at start-up and starts at plan day 1\n"},
       "marker: is empty: tolvenar removes it at start-up and starts at plan day 1\n"},
      {"an empty marker with a second name",
       [] {
         writeFile("empty", "");
         fs::create_hard_link("empty", "marker");
       },
       kExitOk,
       {"marker is empty, but not a plain file (a symbolic link, or a file with another name): "
        "tolvenar leaves it at start-up and starts at plan day 1\n",
        "marker has another name as well (a hard link): tolvenar reads it, but refuses to mark "
        "a reading\n"},
       "marker: has another name as well (a hard link): tolvenar reads it, but refuses to mark "
       "a reading\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : entries()) {
      fs::remove(name);
    }
    testing_support::writeNumberedDataFiles();
    c.make();
    const std::vector<std::string> before = entries();
    auto withDir = [this](std::string text) {
      for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR")) {
        text.replace(at, 3, dir_);
      }
      return text;
    };
    EXPECT_EQ(run({"status", dir_}), c.status);
    for (const std::string& text : c.statusSays) {
      EXPECT_TRUE(says(withDir(text))) << withDir(text) << " in\n" << said();
    }
    run({"check", dir_});
    EXPECT_TRUE(says(withDir(c.checkSays))) << withDir(c.checkSays) << " in\n" << said();
    EXPECT_EQ(entries(), before);
  }
}

// A folder removed while a shell is still in it takes no new file: the program stops as it
// creates its first file there, and status says so instead of predicting missing data.
TEST_F(FolderTest, AFolderRemovedWhileInItStopsTheStartUp) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(fs::path(dir_) / "gone");
  const int status = run({"status"});
  int code = 0;
  try {
    data::openDayFile();
  } catch (const platform::PlatformError& error) {
    code = error.code;
  }
  platform::closeAllFiles();
  fs::current_path(dir_);
  EXPECT_EQ(code, 76);
  EXPECT_EQ(status, kExitProblems);
  EXPECT_TRUE(
      says("splift.pas: not there, and tolvenar creates it at start-up, but the folder . "
           "has been removed: tolvenar stops at start-up with error 76\n"))
      << said();
}

// mark writes the marker the program takes, in its spelling; starting over removes every
// spelling, since the program would take the next one.
TEST_F(FolderTest, MarkWritesTheMarkerTolvenarTakes) {
  writeFile("MARKER", "  9 ");
  ASSERT_EQ(run({"mark", dir_, "20"}), kExitOk) << said();
  EXPECT_EQ(readFile("MARKER"), " 20 ");
  EXPECT_EQ(entries(), (std::vector<std::string>{"MARKER", "readings", "splift.pas"}));

  writeFile("Marker", " 30 ");
  ASSERT_EQ(run({"mark", dir_, "0"}), kExitOk) << said();
  EXPECT_TRUE(says("removed " + dir_ + "/MARKER and " + dir_ +
                   "/Marker; tolvenar starts at plan "
                   "day 1\n"))
      << said();
  EXPECT_EQ(entries(), (std::vector<std::string>{"readings", "splift.pas"}));

  // The readings are those the program reads, in whatever spelling.
  fs::rename("readings", "Readings");
  ASSERT_EQ(run({"mark", dir_, "41"}), kExitOk) << said();
  EXPECT_TRUE(says("starts at plan day 42: Reading 42")) << said();
  fs::remove("Readings");
  ASSERT_EQ(mkfifo("readings", 0666), 0);
  EXPECT_EQ(run({"mark", dir_, "41"}), kExitProblems);
  EXPECT_TRUE(says("readings: " + dir_ + "/readings is a FIFO, not a regular file")) << said();
  EXPECT_EQ(readFile("marker"), " 41 ");
}

// A reading folder the user may not enter is named once, with its owner and mode, by every
// command that reads it, and nothing more is said; today ends well, as for a folder not set up.
// Root may enter any folder, so the commands run in a child that gives up root; an ordinary user
// closes a folder of its own.
TEST_F(FolderTest, AFolderThatMayNotBeEnteredIsNamedOnce) {
  fs::create_directory("closed");
  for (const char* name : {"splift.pas", "readings"}) {
    fs::copy_file(name, fs::path("closed") / name);
  }
  const bool root = geteuid() == 0;
  const unsigned mode = root ? 0700 : 0600;
  ASSERT_EQ(chmod("closed", mode), 0);
  const std::string closed = dir_ + "/closed";
  char modeText[8];
  std::snprintf(modeText, sizeof modeText, "%04o", mode);
  const std::string want = "tolvenar-data: you may not enter " + closed + ": it belongs to " +
                           platform::userName(geteuid()) + ", mode " + modeText +
                           "; use a reading folder of your own, or ask " +
                           platform::userName(geteuid()) + " to let you in\n";
  const pid_t pid = fork();
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    if (root && (chown(dir_.c_str(), kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
                 setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(2);
    }
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"check", closed}, kExitProblems}, {{"status", closed}, kExitProblems},
        {{"today", closed}, kExitOk},       {{"show", closed}, kExitProblems},
        {{"read", closed}, kExitProblems},  {{"mark", closed, "3"}, kExitProblems}};
    for (const auto& [command, status] : commands) {
      if (run(command) != status || said() != want) {
        std::fprintf(stderr, "%s: %s", command.front().c_str(), said().c_str());
        _exit(1);
      }
    }
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(chmod("closed", 0755), 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "cannot give up root";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists("closed/marker"));
}

// today (run at every login) and show list the folder once however its files are spelt: a home
// folder used as the reading folder may hold a great many entries, and the marker is missing
// until the first mark. status and check list it once more, for leftovers of interrupted writes.
TEST_F(FolderTest, ReadingTheFolderListsItOnce) {
  const testing_support::SystemCallsRestored restore;
  static int listings = 0;
  platform::systemCalls().fdopendir = [](int fd) {
    ++listings;
    return ::fdopendir(fd);
  };
  const std::vector<std::pair<std::vector<std::string>, int>> commands = {
      {{"today", dir_}, 1}, {{"show", dir_}, 1}, {{"status", dir_}, 2}, {{"check", dir_}, 2}};
  for (const char* marker : {"", "MARKER", "marker"}) {
    fs::remove("marker");
    fs::remove("MARKER");
    if (*marker != '\0') {
      writeFile(marker, " 9  ");
    }
    for (const auto& [command, wanted] : commands) {
      SCOPED_TRACE(command.front() + " with marker '" + marker + "'");
      listings = 0;
      run(command);
      EXPECT_EQ(listings, wanted) << said();
    }
  }
}

// A mark made while the program starts, between its opening of a missing marker (which makes it
// empty) and the removal of that empty file, stays: the program removes only the file it made.
TEST_F(FolderTest, StartUpKeepsAMarkMadeMeanwhile) {
  static std::function<void()> markMeanwhile;
  static int marks = 0;
  markMeanwhile = [this] { run({"mark", dir_, "50"}); };
  marks = 0;
  {
    const testing_support::SystemCallsRestored restore;
    // The program is held as it closes the marker it opened, and the tool marks meanwhile.
    platform::systemCalls().close = [](int fd) {
      const std::string path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
      if (path.ends_with("/marker") && marks++ == 0) {
        markMeanwhile();
      }
      return ::close(fd);
    };
    data::loadPlanPosition();
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(readFile("marker"), " 50 ");
  ASSERT_EQ(run({"status", dir_}), kExitOk);
  EXPECT_TRUE(says("marked read: plan day 50\n")) << said();
}

}  // namespace
}  // namespace datatool
