#include "platform/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/system_calls.h"
#include "testing/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testing_support::readFile;
using testing_support::writeFile;

// The files these writes write, as the data tool names its own.
const WrittenNames kWritten = {"splift.pas", "readings", "marker", "days.tsv", "readings.tsv"};

WriteOutcome writeFiles(const fs::path& dir, const std::vector<OutputFile>& files,
                        bool mayReplace) {
  return writeFilesSafely(dir, files, kWritten, mayReplace, false);
}

// Replaces chosen system calls for one test: the Nth rename, write, fsync or link fails.
struct FaultyCalls {
  static inline int renameCalls = 0;
  static inline int failRename = 0;      // 1-based call that fails; 0: none
  static inline int failRenameFrom = 0;  // this call and every later one fail
  static inline int writeCalls = 0;
  static inline int failWrite = 0;
  static inline bool failFsync = false;
  static inline bool failLink = false;
  static inline int openCalls = 0;
  static inline std::string linkTarget;  // set: the first temporary's name is taken by a link

  FaultyCalls() : saved_(systemCalls()) {
    renameCalls = writeCalls = 0;
    failRename = failRenameFrom = failWrite = 0;
    failFsync = failLink = false;
    openCalls = 0;
    linkTarget.clear();
    systemCalls().openat = [](int dir, const char* name, int flags, mode_t mode) {
      // Someone else makes a link at the very name first, to have the tool write through it.
      if (++openCalls == 1 && !linkTarget.empty()) {
        ::symlinkat(linkTarget.c_str(), dir, name);
      }
      return saved().openat(dir, name, flags, mode);
    };
    systemCalls().renameat = [](int a, const char* b, int c, const char* d) {
      ++renameCalls;
      if (renameCalls == failRename || (failRenameFrom != 0 && renameCalls >= failRenameFrom)) {
        errno = EIO;
        return -1;
      }
      return saved().renameat(a, b, c, d);
    };
    systemCalls().write = [](int fd, const void* data, std::size_t size) -> ssize_t {
      if (++writeCalls == failWrite) {
        errno = ENOSPC;
        return -1;
      }
      return saved().write(fd, data, size);
    };
    systemCalls().fsync = [](int fd) {
      if (failFsync) {
        errno = EIO;
        return -1;
      }
      return saved().fsync(fd);
    };
    systemCalls().linkat = [](int a, const char* b, int c, const char* d, int e) {
      if (failLink) {
        errno = EPERM;
        return -1;
      }
      return saved().linkat(a, b, c, d, e);
    };
    savedCopy() = saved_;
  }
  ~FaultyCalls() { systemCalls() = saved_; }
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  static SystemCalls& savedCopy() {
    static SystemCalls calls{};
    return calls;
  }
  static const SystemCalls& saved() { return savedCopy(); }

 private:
  SystemCalls saved_;
};

class SafeWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(out_);
    writeFile((out_ / "splift.pas").string(), "old");
    writeFile((out_ / "readings").string(), "old readings");
  }

  // Every name in the folder, hidden ones included.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(out_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  std::string text(const char* name) const { return readFile((out_ / name).string()); }

  std::string report(const WriteOutcome& outcome) const {
    std::string all;
    for (const std::string& line : outcome.report) {
      all += line + "\n";
    }
    return all;
  }

  WriteOutcome write(bool mayReplace = true) {
    return writeFiles(
        out_, {{"splift.pas", std::string(73200, 'd')}, {"readings", std::string(7320, 'r')}},
        mayReplace);
  }

  void expectUntouched(const WriteOutcome& outcome) {
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(text("splift.pas"), "old");
    EXPECT_EQ(text("readings"), "old readings");
    EXPECT_EQ(names(), (std::set<std::string>{"readings", "splift.pas"}));
    EXPECT_NE(report(outcome).find("nothing written; " + out_.string() + " is as it was"),
              std::string::npos)
        << report(outcome);
  }

  testing_support::TempDir temp_;
  fs::path out_ = temp_.path() / "out";
};

TEST_F(SafeWrites, ReplacesBothAndLeavesNothingElse) {
  const WriteOutcome outcome = write();
  ASSERT_TRUE(outcome.written) << report(outcome);
  EXPECT_TRUE(outcome.report.empty());
  EXPECT_EQ(text("splift.pas"), std::string(73200, 'd'));
  EXPECT_EQ(text("readings"), std::string(7320, 'r'));
  EXPECT_EQ(names(), (std::set<std::string>{"readings", "splift.pas"}));
}

// The second rename fails after the first has replaced splift.pas: it is put back.
TEST_F(SafeWrites, FailedRenamePutsBackWhatWasReplaced) {
  FaultyCalls calls;
  FaultyCalls::failRename = 2;
  const WriteOutcome outcome = write();
  expectUntouched(outcome);
  const std::string said = report(outcome);
  EXPECT_NE(said.find((out_ / "readings").string() + ": cannot be replaced"), std::string::npos);
  EXPECT_NE(said.find((out_ / "splift.pas").string() + " was put back as it was"),
            std::string::npos)
      << said;
}

// When even putting back fails, the report tells exactly what the folder holds.
TEST_F(SafeWrites, FailedPutBackIsReportedAsItIs) {
  FaultyCalls calls;
  FaultyCalls::failRenameFrom = 2;
  const WriteOutcome outcome = write();
  EXPECT_FALSE(outcome.written);
  const std::string said = report(outcome);
  EXPECT_EQ(said.find("nothing written"), std::string::npos) << said;
  EXPECT_NE(said.find((out_ / "splift.pas").string() + " is the new file (73200 bytes)"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find((out_ / "readings").string() + " is the old file, unchanged"),
            std::string::npos);
  EXPECT_EQ(text("splift.pas"), std::string(73200, 'd'));
  EXPECT_EQ(text("readings"), "old readings");
  // The old splift.pas is kept under the name the report gives, and nothing else is left.
  std::set<std::string> left = names();
  left.erase("splift.pas");
  left.erase("readings");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.begin()->rfind(".splift.pas.old-", 0), 0u);
  EXPECT_NE(said.find("kept as " + (out_ / *left.begin()).string()), std::string::npos) << said;
  EXPECT_EQ(text(left.begin()->c_str()), "old");
}

// Without hard links the old file is kept as a copy, and put back from it.
TEST_F(SafeWrites, WithoutHardLinksTheOldFileIsPutBackFromACopy) {
  FaultyCalls calls;
  FaultyCalls::failLink = true;
  FaultyCalls::failRename = 2;
  expectUntouched(write());
  FaultyCalls::failRename = 0;
  FaultyCalls::renameCalls = 0;
  ASSERT_TRUE(write().written);
  EXPECT_EQ(text("splift.pas"), std::string(73200, 'd'));
  EXPECT_EQ(names(), (std::set<std::string>{"readings", "splift.pas"}));
}

// A replaced file keeps the owner, group and mode it had (a root-run tool in another user's
// folder must leave it that user's), also when it is put back from a copy; a file that was not
// there is made as any new file is, by the running user and the umask.
TEST_F(SafeWrites, ReplacedFilesKeepOwnerGroupAndMode) {
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 4321 : ::geteuid();
  const gid_t group = root ? 4322 : ::getegid();
  const mode_t savedMask = ::umask(027);
  struct Case {
    const char* name;
    bool noHardLinks;
    int failRename;
    const char* days;  // what splift.pas holds afterwards
  };
  const Case cases[] = {
      {"replaced", false, 0, "new"},
      {"put back from its second name", false, 2, "old"},
      {"put back from a copy", true, 2, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile((out_ / "splift.pas").string(), "old");
    ASSERT_EQ(::chown((out_ / "splift.pas").c_str(), owner, group), 0);
    ASSERT_EQ(::chmod((out_ / "splift.pas").c_str(), 0604), 0);
    fs::remove(out_ / "readings");
    FaultyCalls calls;
    FaultyCalls::failLink = c.noHardLinks;
    FaultyCalls::failRename = c.failRename;
    const WriteOutcome outcome =
        writeFiles(out_, {{"splift.pas", "new"}, {"readings", "new readings"}}, true);
    EXPECT_EQ(outcome.written, c.failRename == 0) << report(outcome);
    EXPECT_EQ(text("splift.pas"), c.days);
    struct stat info {};
    ASSERT_EQ(::stat((out_ / "splift.pas").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    if (c.failRename == 0) {
      EXPECT_EQ(text("readings"), "new readings");
      ASSERT_EQ(::stat((out_ / "readings").c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, ::geteuid());
      EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(names().size(), c.failRename == 0 ? 2u : 1u);  // no temporary left
  }
  ::umask(savedMask);
}

// A file that was new is removed again when a later rename fails.
TEST_F(SafeWrites, FailedRenameRemovesANewFileAgain) {
  fs::remove(out_ / "splift.pas");
  FaultyCalls calls;
  FaultyCalls::failRename = 2;
  const WriteOutcome outcome = write();
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(names(), (std::set<std::string>{"readings"}));
  EXPECT_NE(report(outcome).find("was new and is removed again"), std::string::npos);
}

TEST_F(SafeWrites, FaultsBeforeAnyRenameWriteNothing) {
  struct Case {
    const char* name;
    int failWrite;
    bool failFsync;
    const char* says;
  };
  const Case cases[] = {
      {"disk full on the second file", 2, false, "readings: cannot be written"},
      {"flush fails", 0, true, "splift.pas: cannot be written"},
      // The copy of the old splift.pas, made where hard links are not to be had, cannot be
      // written: the first write is splift.pas, the second readings, the third that copy.
      {"no room to keep the old file", 3, false, "cannot keep the old file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyCalls calls;
    FaultyCalls::failWrite = c.failWrite;
    FaultyCalls::failFsync = c.failFsync;
    FaultyCalls::failLink = true;
    const WriteOutcome outcome = write();
    expectUntouched(outcome);
    EXPECT_NE(report(outcome).find(c.says), std::string::npos) << report(outcome);
    EXPECT_EQ(FaultyCalls::renameCalls, 0);
  }
}

// A temporary name that something else takes first is never opened; another is used.
TEST_F(SafeWrites, TemporaryFilesAreCreatedExclusively) {
  const fs::path target = temp_.path() / "precious";
  writeFile(target.string(), "keep me");
  FaultyCalls calls;
  FaultyCalls::linkTarget = target.string();
  const WriteOutcome outcome = write();
  ASSERT_TRUE(outcome.written) << report(outcome);
  EXPECT_EQ(readFile(target.string()), "keep me");
  EXPECT_EQ(text("splift.pas"), std::string(73200, 'd'));
  EXPECT_GE(FaultyCalls::openCalls, 3);
}

// What sits at a final name and must not be replaced stops everything before anything is written.
TEST_F(SafeWrites, RefusesLinksFoldersAndExistingFilesUpFront) {
  // A folder holding a file where readings belongs (once made splift.pas 73,200 bytes long next
  // to the old readings while saying nothing was written).
  fs::remove(out_ / "readings");
  fs::create_directories(out_ / "readings");
  writeFile((out_ / "readings" / "inside").string(), "x");
  WriteOutcome outcome = write();
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(text("splift.pas"), "old");
  EXPECT_NE(report(outcome).find("readings: is not a regular file"), std::string::npos);
  EXPECT_NE(report(outcome).find("nothing written"), std::string::npos);
  EXPECT_EQ(names(), (std::set<std::string>{"readings", "splift.pas"}));
  fs::remove_all(out_ / "readings");

  // A symbolic link is never replaced, and what it points at is never written.
  writeFile((temp_.path() / "elsewhere").string(), "keep me");
  fs::create_symlink(temp_.path() / "elsewhere", out_ / "readings");
  outcome = write();
  EXPECT_FALSE(outcome.written);
  EXPECT_NE(report(outcome).find("readings: is a symbolic link"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(out_ / "readings"));
  EXPECT_EQ(readFile((temp_.path() / "elsewhere").string()), "keep me");
  EXPECT_EQ(text("splift.pas"), "old");
  fs::remove(out_ / "readings");

  writeFile((out_ / "readings").string(), "old readings");
  outcome = write(false);
  expectUntouched(outcome);
  EXPECT_NE(report(outcome).find("splift.pas: already exists"), std::string::npos);
  EXPECT_NE(report(outcome).find("readings: already exists"), std::string::npos);
}

// The ends of two pipes between a test and a writing child: it says when it is about to rename,
// and waits to be told to go on.
int gReadyFd = -1;
int gGoFd = -1;

int exitStatusOf(pid_t child) {
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A write cut short (the process killed after writing its temporary files, before renaming
// them) leaves them behind. The next write removes them, but never while another write is at
// work in the folder, and never a file of another name or kind.
TEST_F(SafeWrites, LeftoversOfAWriteCutShortAreRemovedByTheNextOne) {
  // Names that only look like the tool's own, and what is not a regular file.
  const std::set<std::string> others = {
      ".notes.new-abcdefgh",     ".splift.pas.new-ABCDEFGH", ".splift.pas.new-abcdefg",
      "splift.pas.new-abcdefgh", ".marker.tmp-abcdefgh",
  };
  for (const std::string& name : others) {
    writeFile((out_ / name).string(), "keep");
  }
  fs::create_directory(out_ / ".readings.new-cccccccc");
  fs::create_symlink("splift.pas", out_ / ".marker.old-dddddddd");
  std::set<std::string> lookalikes = others;
  lookalikes.insert({".readings.new-cccccccc", ".marker.old-dddddddd"});

  // Another write at work, held just before its rename.
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t writing = ::fork();
  ASSERT_GE(writing, 0);
  if (writing == 0) {
    ::close(ready[0]);
    ::close(go[1]);  // so that the test's end is an end of file here
    gReadyFd = ready[1];
    gGoFd = go[0];
    systemCalls().renameat = [](int a, const char* b, int c, const char* d) {
      char byte = 'r';
      if (::write(gReadyFd, &byte, 1) != 1 || ::read(gGoFd, &byte, 1) != 1) {
        ::_exit(2);
      }
      return ::renameat(a, b, c, d);
    };
    const WriteOutcome outcome = writeFiles(out_, {{"marker", " 7  "}}, true);
    ::_exit(outcome.written && readFile((out_ / "marker").string()) == " 7  " ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  // A write killed at its first rename: its new files and the second name of the old
  // splift.pas stay.
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    systemCalls().renameat = [](int, const char*, int, const char*) -> int { ::_exit(9); };
    writeFiles(out_, {{"splift.pas", "new"}, {"readings", "new readings"}}, true);
    ::_exit(0);
  }
  ASSERT_EQ(exitStatusOf(killed), 9);
  std::vector<std::string> leftovers;
  std::vector<std::string> prefixes;
  for (const std::string& name : names()) {
    if (name.starts_with(".") && !name.starts_with(".marker.") && !lookalikes.contains(name)) {
      leftovers.push_back(name);
      prefixes.push_back(name.substr(0, name.size() - 8));
    }
  }
  ASSERT_EQ(prefixes,
            (std::vector<std::string>{".readings.new-", ".splift.pas.new-", ".splift.pas.old-"}));
  EXPECT_EQ(text("splift.pas"), "old");

  // While the other write is at work nothing is taken for a leftover, and it ends well.
  EXPECT_TRUE(findLeftovers(out_, kWritten).empty());
  WriteOutcome outcome = write();
  EXPECT_TRUE(outcome.written) << report(outcome);
  EXPECT_TRUE(outcome.removed.empty());
  for (const std::string& name : leftovers) {
    EXPECT_TRUE(fs::exists(out_ / name)) << name;
  }
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  EXPECT_EQ(exitStatusOf(writing), 0);
  ::close(ready[0]);
  ::close(go[1]);

  // Alone in the folder, the next write removes the leftovers and nothing else.
  EXPECT_EQ(findLeftovers(out_, kWritten), leftovers);
  outcome = write();
  ASSERT_TRUE(outcome.written) << report(outcome);
  std::vector<std::string> removed;
  for (const std::string& name : leftovers) {
    removed.push_back((out_ / name).string());
  }
  EXPECT_EQ(outcome.removed, removed);
  std::set<std::string> left = lookalikes;
  left.insert({"splift.pas", "readings", "marker"});
  EXPECT_EQ(names(), left);
  EXPECT_EQ(text("marker"), " 7  ");
}

// A folder made for the files goes again when they cannot be written.
TEST_F(SafeWrites, MadeFolderIsRemovedWhenNothingIsWritten) {
  const fs::path fresh = temp_.path() / "new" / "deeper";
  FaultyCalls calls;
  FaultyCalls::failWrite = 1;
  const WriteOutcome outcome = writeFiles(fresh, {{"marker", " 7  "}}, true);
  EXPECT_FALSE(outcome.written);
  EXPECT_FALSE(fs::exists(temp_.path() / "new"));
}

TEST_F(SafeWrites, RemovesOnlyRegularFiles) {
  std::string error;
  std::vector<std::string> leftovers;
  EXPECT_EQ(removeRegularFile(out_, "readings", kWritten, error, leftovers), Removal::Removed);
  EXPECT_EQ(removeRegularFile(out_, "readings", kWritten, error, leftovers), Removal::Absent);
  fs::create_symlink("splift.pas", out_ / "marker");
  EXPECT_EQ(removeRegularFile(out_, "marker", kWritten, error, leftovers), Removal::Refused);
  EXPECT_TRUE(fs::is_symlink(out_ / "marker"));
  EXPECT_EQ(text("splift.pas"), "old");
}

}  // namespace
}  // namespace platform
