#include "platform/record_opening.h"

#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include "platform/system_calls.h"
#include "testing/record_files.h"
#include "testing/system_calls.h"

namespace platform {
namespace {

TEST_F(RecordFileTest, NamesAreFoundRegardlessOfCaseButExactSpellingWins) {
  writeBytes("SPLIFT.PAS", "upper");
  openRecordFile(1, "splift.pas", 200);
  std::vector<Field> fields = defineFields(1, {5});
  readRecord(1, 1);
  EXPECT_EQ(fieldText(fields[0]), "upper");
  EXPECT_EQ(entries(), std::vector<std::string>{"SPLIFT.PAS"});

  writeBytes("Readings", "mixed");
  writeBytes("readings", "exact");
  openRecordFile(2, "readings", 5);
  fields = defineFields(2, {5});
  readRecord(2, 1);
  EXPECT_EQ(fieldText(fields[0]), "exact");
}

TEST_F(RecordFileTest, DeleteRemovesOnlyTheFileThatWouldBeOpened) {
  EXPECT_CODE(5, deleteFile(""));
  EXPECT_CODE(53, deleteFile("marker"));

  writeBytes("MARKER", "1234");
  deleteFile("marker");
  EXPECT_TRUE(entries().empty());

  writeBytes("marker", "1");
  writeBytes("Marker", "2");
  deleteFile("marker");
  EXPECT_EQ(entries(), std::vector<std::string>{"Marker"});
  EXPECT_CODE(76, deleteFile("sub/marker"));
}

// A file under a symbolic link is read as always, but nothing is ever written, created or
// truncated through the link: the write is refused as access denied.
TEST_F(RecordFileTest, NothingIsWrittenThroughASymbolicLink) {
  writeBytes("elsewhere", "secret data");
  fs::create_symlink("elsewhere", "marker");
  openRecordFile(3, "marker", 4);
  std::vector<Field> fields = defineFields(3, {4});
  readRecord(3, 1);
  EXPECT_EQ(fieldText(fields[0]), "secr");
  EXPECT_EQ(fileLength(3), 11);
  setField(fields[0], " 2");
  EXPECT_CODE(75, writeRecord(3, 1));
  EXPECT_CODE(75, writeRecord(3, 5));
  closeFile(3);
  EXPECT_EQ(readBytes("elsewhere"), "secret data");
  EXPECT_TRUE(fs::is_symlink("marker"));

  // A link in another spelling is found and refused the same way.
  fs::create_directory("shared");
  writeBytes("shared/days", "linked text");
  fs::create_symlink("shared/days", "SPLIFT.PAS");
  openRecordFile(1, "splift.pas", 6);
  fields = defineFields(1, {6});
  readRecord(1, 2);
  EXPECT_EQ(fieldText(fields[0]), std::string(" text\0", 6));
  EXPECT_CODE(75, writeRecord(1, 1));
  EXPECT_EQ(readBytes("shared/days"), "linked text");

  // A dangling link is not followed to create its target; a link to a folder is refused.
  fs::create_symlink("nowhere", "readings");
  EXPECT_CODE(75, openRecordFile(2, "readings", 20));
  EXPECT_FALSE(fs::exists("nowhere"));
  fs::create_directory_symlink("shared", "folder");
  EXPECT_CODE(75, openRecordFile(2, "folder", 20));
  EXPECT_EQ(entries(), (std::vector<std::string>{"SPLIFT.PAS", "elsewhere", "folder", "marker",
                                                 "readings", "shared"}));
}

// Makes a socket bound to `name` in the current directory; false when it cannot.
bool makeSocket(const char* name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) {
    close(fd);  // the name stays
  }
  return bound;
}

// What is not a regular file, under the name or at the end of a link, is refused with 75 at
// once: nothing waits for a FIFO to be opened at its other end, nothing is read from or written
// to it, and nothing under the name is replaced. Each opening runs in a child that an alarm ends,
// so a wait shows as a failure rather than a hang.
TEST_F(RecordFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  fs::create_directory("elsewhere");
  ASSERT_EQ(mkfifo("elsewhere/fifo", 0666), 0);
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  ASSERT_TRUE(makeSocket("socket"));
  fs::create_directory("folder");
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void()> make;  // makes the entry "marker"
  };
  auto link = [](const char* target) { return [target] { fs::create_symlink(target, "marker"); }; };
  const Case cases[] = {
      {"a FIFO", [] { ASSERT_EQ(mkfifo("marker", 0666), 0); }},
      {"a FIFO in another spelling", [] { ASSERT_EQ(mkfifo("MARKER", 0666), 0); }},
      {"a link to a FIFO", link("elsewhere/fifo")},
      {"a link to a FIFO of the folder", link("fifo")},
      {"a socket", [] { ASSERT_TRUE(makeSocket("marker")); }},
      {"a link to a socket", link("socket")},
      {"a link to a device", link("/dev/null")},
      {"a device",
       [root] {
         if (root) {
           ASSERT_EQ(mknod("marker", S_IFCHR | 0666, makedev(1, 3)), 0);  // a null device
         } else {
           fs::create_symlink("/dev/zero", "marker");
         }
       }},
      {"a folder", [] { fs::create_directory("marker"); }},
      {"a link to a folder", link("folder")},
      {"a dangling link", link("nowhere")},
      {"a link to itself", link("marker")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const auto before = entries();
    for (const auto& body :
         std::vector<std::function<void()>>{[] { openRecordFile(3, "marker", 4); },
                                            [] {
                                              openRecordFile(3, "marker", 4);
                                              writeRecord(3, 1);
                                            }}) {
      EXPECT_EQ(runInChild(
                    [] {
                      alarm(5);
                      return true;
                    },
                    body),
                75);
    }
    EXPECT_EQ(entries(), before);
    std::error_code ignored;
    fs::remove_all("marker", ignored);
    fs::remove("MARKER", ignored);
  }
  // The FIFOs were never written to: a reader opened now finds nothing in them.
  for (const char* fifo : {"fifo", "elsewhere/fifo"}) {
    const int fd = open(fifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_LE(read(fd, &byte, 1), 0) << fifo;
    close(fd);
  }
}

// A second name of a file is a way to change that file too: it is read like a symbolic link, and
// writing is refused.
TEST_F(RecordFileTest, NothingIsWrittenThroughAHardLink) {
  writeBytes("victim.txt", "IMPORTANT DATA");
  ASSERT_EQ(link("victim.txt", "marker"), 0);
  openRecordFile(3, "marker", 4);
  std::vector<Field> fields = defineFields(3, {4});
  readRecord(3, 1);
  EXPECT_EQ(fieldText(fields[0]), "IMPO");
  setField(fields[0], " 1");
  EXPECT_CODE(75, writeRecord(3, 1));
  closeFile(3);
  EXPECT_EQ(readBytes("victim.txt"), "IMPORTANT DATA");
  EXPECT_EQ(readBytes("marker"), "IMPORTANT DATA");
}

// Start-up's removal of an empty marker takes only the very file that was opened, and only while
// it is a plain empty file; a file put under the name since, or written since, stays.
TEST_F(RecordFileTest, DeleteEmptyFileRemovesOnlyTheFileThatWasOpened) {
  auto openedIdentity = [](const char* name) {
    openRecordFile(3, name, 4);
    const FileIdentity identity = fileIdentity(3);
    closeFile(3);
    return identity;
  };
  EXPECT_CODE(54, fileIdentity(3));

  // The empty file the opening made, in lower case, goes.
  FileIdentity made = openedIdentity("MARKER");
  EXPECT_EQ(entries(), std::vector<std::string>{"marker"});
  EXPECT_TRUE(deleteEmptyFile("MARKER", made));
  EXPECT_TRUE(entries().empty());

  // Renamed into place since the opening, as a mark of the data tool does: it stays.
  made = openedIdentity("marker");
  writeBytes(".new", " 50 ");
  ASSERT_EQ(rename(".new", "marker"), 0);
  EXPECT_FALSE(deleteEmptyFile("marker", made));
  EXPECT_EQ(readBytes("marker"), " 50 ");
  // Even an empty file renamed into place is not the one that was opened.
  fs::remove("marker");
  made = openedIdentity("marker");
  writeBytes(".new", "");
  ASSERT_EQ(rename(".new", "marker"), 0);
  EXPECT_FALSE(deleteEmptyFile("marker", made));
  EXPECT_EQ(entries(), std::vector<std::string>{"marker"});

  // Written since: not empty any more.
  made = openedIdentity("marker");
  writeBytes("marker", " 7  ");
  EXPECT_FALSE(deleteEmptyFile("marker", made));

  // A link to an empty file, and an empty file with a second name, are read and left alone.
  fs::remove("marker");
  writeBytes("empty", "");
  fs::create_symlink("empty", "marker");
  made = openedIdentity("marker");
  EXPECT_FALSE(deleteEmptyFile("marker", made));
  fs::remove("marker");
  ASSERT_EQ(link("empty", "marker"), 0);
  made = openedIdentity("marker");
  EXPECT_FALSE(deleteEmptyFile("marker", made));
  EXPECT_EQ(entries(), (std::vector<std::string>{"empty", "marker"}));

  // Gone since the opening: code 53, as for any deletion of a missing file.
  fs::remove("marker");
  EXPECT_CODE(53, deleteEmptyFile("marker", made));
  EXPECT_CODE(5, deleteEmptyFile("", made));
}

// A folder with no room for another entry, or a user over the quota, refuses to create the file:
// access denied, as a full directory is, and not an unexpected failure. Files already there are
// opened as always.
TEST_F(RecordFileTest, NoRoomToCreateTheFileIsAccessDenied) {
  const testing_support::SystemCallsRestored restore;
  static int failWith = 0;
  systemCalls().openat = [](int dir, const char* name, int flags, mode_t mode) {
    if ((flags & O_CREAT) != 0) {
      errno = failWith;
      return -1;
    }
    return ::openat(dir, name, flags, mode);
  };
  writeBytes("splift.pas", "text");
  for (int error : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(error);
    failWith = error;
    EXPECT_CODE(75, openRecordFile(2, "readings", 20));
    EXPECT_CODE(-1, openRecordFile(1, "splift.pas", 200));
    closeAllFiles();
    EXPECT_EQ(entries(), std::vector<std::string>{"splift.pas"});
  }
}

TEST_F(RecordFileTest, DirectoryNamedLikeTheFileIsRefused) {
  fs::create_directory("marker");
  EXPECT_CODE(75, openRecordFile(3, "marker", 4));
  EXPECT_CODE(75, deleteFile("marker"));
}

TEST_F(RecordFileTest, ReadOnlyFileOrDirectoryRefusesAccess) {
  writeBytes("splift.pas", std::string(200, 'x'));
  ASSERT_EQ(chmod("splift.pas", 0444), 0);
  const int openReadOnlyFile = runUnprivileged([] { openRecordFile(1, "splift.pas", 200); });
  if (openReadOnlyFile == kChildCannotSetUp) {
    GTEST_SKIP() << "cannot run a child process without root privileges";
  }
  EXPECT_EQ(openReadOnlyFile, 75);

  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(runUnprivileged([] { openRecordFile(3, "marker", 4); }), 75);
  EXPECT_EQ(runUnprivileged([] { deleteFile("splift.pas"); }), 75);
  EXPECT_EQ(runUnprivileged([] { openRecordFile(1, "splift.pas", 200); }), 75);
  EXPECT_EQ(entries(), std::vector<std::string>{"splift.pas"});
}

TEST_F(RecordFileTest, WriteProtectedMediumGivesCode70OnlyWhenWriting) {
  writeBytes("splift.pas", "text");
  writeBytes("marker", " 12 ");
  for (Medium medium : kMedia) {
    SCOPED_TRACE(medium == Medium::kReadOnlyBind ? "read-only bind mount" : "read-only mount");
    // Reading a file on the medium works; the refusal comes with the first write.
    const int reading = runOnReadOnlyMedium(medium, [] {
      openRecordFile(1, "splift.pas", 200);
      std::vector<Field> fields = defineFields(1, {200});
      readRecord(1, 1);
      if (fieldText(fields[0]) != "text" + std::string(196, '\0') || fileLength(1) != 4) {
        raisePlatformError(99);
      }
    });
    if (reading == kChildCannotSetUp) {
      GTEST_SKIP() << "cannot mount a read-only medium in a private mount namespace here";
    }
    EXPECT_EQ(reading, kChildNoError);
    EXPECT_EQ(runOnReadOnlyMedium(medium,
                                  [] {
                                    openRecordFile(3, "marker", 4);
                                    writeRecord(3, 1);
                                  }),
              70);
    EXPECT_EQ(runOnReadOnlyMedium(medium, [] { openRecordFile(2, "readings", 20); }), 70);
    EXPECT_EQ(runOnReadOnlyMedium(medium, [] { deleteFile("marker"); }), 70);
  }
  EXPECT_EQ(readBytes("marker"), " 12 ");
}

// On a read-only medium, as on any other, a file the user may not write is refused at opening
// and one the user may not read gives access denied: no write was tried, so never code 70.
TEST_F(RecordFileTest, ReadOnlyMediumRefusesProtectedFilesAsAccessDenied) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount and then act as another user";
  }
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  struct Case {
    const char* name;
    mode_t mode;
    int code;
  };
  const Case cases[] = {
      {"writable", 0644, kChildNoError},
      {"read-only", 0444, 75},
      {"unreadable", 0200, 75},
      {"no access", 0000, 75},
  };
  for (Medium medium : kMedia) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (medium == Medium::kReadOnlyBind ? " on a bind mount" : " on a mount"));
      writeBytes("splift.pas", "text");
      ASSERT_EQ(chown("splift.pas", kNobody, kNobody), 0);
      ASSERT_EQ(chmod("splift.pas", c.mode), 0);
      const int code = runOnReadOnlyMedium(
          medium, [] { openRecordFile(1, "splift.pas", 200); }, true);
      if (code == kChildCannotSetUp) {
        GTEST_SKIP() << "cannot mount a read-only medium in a private mount namespace here";
      }
      EXPECT_EQ(code, c.code);
      fs::remove("splift.pas");
    }
  }
}

// Whether a user may write a file on a read-only medium is read from the permission bits as the
// system reads them: the owner's bits for the owner, else the group's for a member of the file's
// group (its own group or one of its others), else everyone's. A file the user may write opens
// (writes then give code 70); any other is refused at opening with 75.
TEST_F(RecordFileTest, ReadOnlyMediumTakesTheGroupBitsForMembersOfTheGroup) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to mount and to give the file another owner";
  }
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kOtherGroup = 100;     // one of the user's other groups
  constexpr gid_t kForeignGroup = 4242;  // a group the user is not in
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    int code;
    std::vector<gid_t> groups = {kOtherGroup};  // the user's supplementary groups
  };
  const Case cases[] = {
      {"own group may write", 0, kNobody, 0664, kChildNoError},
      {"own group may not write", 0, kNobody, 0644, 75},
      {"other group may write", 0, kOtherGroup, 0664, kChildNoError},
      {"other group may not write", 0, kOtherGroup, 0644, 75},
      {"not in the group, everyone may write", 0, kForeignGroup, 0646, kChildNoError},
      {"not in the group, the group may write", 0, kForeignGroup, 0664, 75},
      {"in the group, only everyone may write", 0, kNobody, 0646, 75},
      {"owner may not write, the group may", kNobody, kNobody, 0464, 75},
      {"no other groups, that group may write", 0, kOtherGroup, 0664, 75, {}},
      {"no other groups, own group may write", 0, kNobody, 0664, kChildNoError, {}},
  };
  for (Medium medium : kMedia) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (medium == Medium::kReadOnlyBind ? " on a bind mount" : " on a mount"));
      writeBytes("splift.pas", "text");
      ASSERT_EQ(chown("splift.pas", c.owner, c.group), 0);
      ASSERT_EQ(chmod("splift.pas", c.mode), 0);
      const int code = runOnReadOnlyMedium(
          medium, [] { openRecordFile(1, "splift.pas", 200); }, true, c.groups);
      if (code == kChildCannotSetUp) {
        GTEST_SKIP() << "cannot mount a read-only medium in a private mount namespace here";
      }
      EXPECT_EQ(code, c.code);
      fs::remove("splift.pas");
    }
  }
}

}  // namespace
}  // namespace platform
