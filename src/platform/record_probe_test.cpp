#include "platform/record_probe.h"

#include "testing/record_files.h"

namespace platform {
namespace {

// The probe meets what the opening meets, by the same lookup, and changes nothing: for each
// kind of entry, its refusal is the opening's, its write refusal the first write's, and the
// folder is left as it was (the opening then runs for real, for the comparison).
TEST_F(RecordFileTest, ProbeMeetsWhatTheOpeningMeetsAndChangesNothing) {
  fs::create_directory("elsewhere");
  writeBytes("elsewhere/text", "linked");
  ASSERT_EQ(mkfifo("elsewhere/fifo", 0666), 0);
  struct Case {
    const char* name;
    std::function<void()> make;  // makes entries for "marker"
    const char* entry;
    std::vector<std::string> sameNames;
    FileProbe::Kind kind;
    bool link;
    bool plain;
  };
  using Kind = FileProbe::Kind;
  const Case cases[] = {
      {"none", [] {}, "", {}, Kind::None, false, false},
      {"regular",
       [] { writeBytes("marker", " 9  "); },
       "marker",
       {"marker"},
       Kind::Regular,
       false,
       true},
      {"another spelling",
       [] { writeBytes("MARKER", " 9  "); },
       "MARKER",
       {"MARKER"},
       Kind::Regular,
       false,
       true},
      {"two other spellings",
       [] {
         writeBytes("Marker", " 1  ");
         writeBytes("MARKER", " 2  ");
       },
       "MARKER",
       {"MARKER", "Marker"},
       Kind::Regular,
       false,
       true},
      {"exact and another",
       [] {
         writeBytes("MARKER", " 1  ");
         writeBytes("marker", " 2  ");
       },
       "marker",
       {"MARKER", "marker"},
       Kind::Regular,
       false,
       true},
      {"link",
       [] { fs::create_symlink("elsewhere/text", "marker"); },
       "marker",
       {"marker"},
       Kind::Regular,
       true,
       false},
      {"second name",
       [] { fs::create_hard_link("elsewhere/text", "marker"); },
       "marker",
       {"marker"},
       Kind::Regular,
       false,
       false},
      {"dangling link",
       [] { fs::create_symlink("nowhere", "Marker"); },
       "Marker",
       {"Marker"},
       Kind::None,
       true,
       false},
      {"link to a FIFO",
       [] { fs::create_symlink("elsewhere/fifo", "marker"); },
       "marker",
       {"marker"},
       Kind::Fifo,
       true,
       false},
      {"folder",
       [] { fs::create_directory("marker"); },
       "marker",
       {"marker"},
       Kind::Folder,
       false,
       false},
      // Its size says 0, but reading it gives bytes, as the program's reading does.
      {"link to a file of /proc",
       [] { fs::create_symlink("/proc/self/status", "marker"); },
       "marker",
       {"marker"},
       Kind::Regular,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const auto before = entries();
    const FileProbe probe = probeRecordFile(dir_, "marker", 2);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(probe.entry, c.entry);
    EXPECT_EQ(probe.sameNames, c.sameNames);
    EXPECT_EQ(probe.creates, probe.entry.empty());
    EXPECT_EQ(probe.kind, c.kind);
    EXPECT_EQ(probe.link, c.link);
    EXPECT_EQ(probe.plainFile, c.plain);
    EXPECT_EQ(probe.folderRefusal, 0);
    if (probe.refusal == 0 && !probe.creates) {
      EXPECT_EQ(probe.bytes, testing_support::readFile(c.entry).substr(0, 2));
      EXPECT_EQ(probe.length, static_cast<std::int64_t>(fs::file_size(c.entry)));
    }
    EXPECT_EQ(codeOf([] { openRecordFile(3, "marker", 4); }),
              probe.refusal == 0 ? -1 : probe.refusal);
    if (probe.refusal == 0) {
      EXPECT_EQ(codeOf([] { writeRecord(3, 2); }),
                probe.writeRefusal == 0 ? -1 : probe.writeRefusal);
    }
    closeAllFiles();
    for (const std::string& name : entries()) {
      if (name != "elsewhere") {
        fs::remove_all(name);
      }
    }
    writeBytes("elsewhere/text", "linked");
  }

  // A folder the user may not write: nothing can be created or removed there.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  const int unwritable = runUnprivileged([this] {
    const FileProbe probe = probeRecordFile(dir_, "marker", 4);
    if (!probe.creates || probe.refusal != 75 || probe.folderRefusal != 75) {
      raisePlatformError(99);
    }
  });
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  if (unwritable != kChildCannotSetUp) {
    EXPECT_EQ(unwritable, kChildNoError);
  }
}

// In a sticky folder only the owner of an entry, or of the folder, may remove the entry: the probe
// says whose empty marker start-up cannot remove, as the user (not root) whom the rule binds.
TEST_F(RecordFileTest, ProbeKeepsTheStickyFolderRule) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give the folder and the marker other owners";
  }
  constexpr uid_t kNobody = 65534;
  constexpr uid_t kRoot = 0;
  struct Case {
    const char* name;
    uid_t folderOwner;
    uid_t markerOwner;
    mode_t folderMode;
    int removalRefusal;
  };
  const Case cases[] = {
      {"another's marker in another's sticky folder", kRoot, kRoot, 01777, 75},
      {"another's marker in the user's sticky folder", kNobody, kRoot, 01777, 0},
      {"the user's marker in another's sticky folder", kRoot, kNobody, 01777, 0},
      {"another's marker in another's folder, not sticky", kRoot, kRoot, 0777, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory("shared");
    writeBytes("shared/marker", "");
    ASSERT_EQ(chown("shared", c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod("shared", c.folderMode), 0);
    ASSERT_EQ(chown("shared/marker", c.markerOwner, c.markerOwner), 0);
    ASSERT_EQ(chmod("shared/marker", 0666), 0);
    const std::string folder = dir_ + "/shared";
    const int code = runUnprivileged([&] {
      const FileProbe probe = probeRecordFile(folder, "marker", 4);
      raisePlatformError(probe.refusal != 0 || !probe.plainFile ? 99 : 100 + probe.removalRefusal);
    });
    EXPECT_EQ(code, 100 + c.removalRefusal);
    fs::remove_all("shared");
  }
}

// A folder the user may not enter, or one on the way that the user may not search, is named with
// its owner and mode; an open way has no barrier. Root may search any folder, so the child gives
// up root; an ordinary user closes a folder of its own.
TEST_F(RecordFileTest, FolderBarrierNamesTheFolderThatRefusesTheSearch) {
  fs::create_directories("closed/inner");
  fs::create_directories("open/inner");
  const unsigned mode = geteuid() == 0 ? 0700 : 0600;
  ASSERT_EQ(chmod("closed", mode), 0);
  const uid_t owner = geteuid();
  const int outcome = runUnprivileged([&] {
    struct Case {
      std::string folder;
      bool barrier;
      bool isFolderItself;
      std::string path;
    };
    const Case cases[] = {
        {"closed", true, true, "closed"},
        {"closed/inner", true, false, "closed"},
        {"closed/inner/deeper", true, false, "closed"},
        {dir_ + "/closed", true, true, dir_ + "/closed"},
        {dir_ + "/closed/inner", true, false, dir_ + "/closed"},
        {"open/inner", false, false, ""},
        {"missing/inner", false, false, ""},
    };
    for (const Case& c : cases) {
      const std::optional<FolderBarrier> barrier = folderBarrier(c.folder);
      if (barrier.has_value() != c.barrier ||
          (barrier && (barrier->isFolderItself != c.isFolderItself || barrier->path != c.path ||
                       barrier->owner != owner || barrier->mode != mode))) {
        raisePlatformError(99);
      }
    }
  });
  ASSERT_EQ(chmod("closed", 0755), 0);
  ASSERT_NE(outcome, kChildCannotSetUp);
  EXPECT_EQ(outcome, kChildNoError);
}

}  // namespace
}  // namespace platform
