// What the tests of the reader's commands (init, status, mark, show, today, read) share: a
// reading folder of numbered records, the tool run on it, a bible of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

namespace datatool::reader_testing {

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
inline std::string printedChapter(const std::string& heading, int verses) {
  std::string text = "\n" + heading + "\n\n";
  for (int verse = 1; verse <= verses; ++verse) {
    text +=
        "  " + std::to_string(verse) + " Verse " + std::to_string(verse) + " of " + heading + ".\n";
  }
  return text;
}

inline bool bibleInstalled() {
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

}  // namespace datatool::reader_testing
