#include "platform/record_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "gtest/gtest.h"
#include "platform/console.h"
#include "platform/file_handles.h"
#include "platform/platform_error.h"
#include "platform/system_date.h"
#include "testing/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs `call` and gives the code of the PlatformError it raised, or -1 when it raised none.
int codeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& error) {
    return error.code;
  }
  return -1;
}

#define EXPECT_CODE(code, call) EXPECT_EQ(codeOf([&] { call; }), (code)) << #call

// Runs `call` and gives the location number of the PlatformError it raised, or 0 for none.
unsigned locationOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const PlatformError& error) {
    return error.location;
  }
  return 0;
}

const auto writeBytes = testing_support::writeFile;
const auto readBytes = testing_support::readFile;

std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Exit statuses a child uses for outcomes that are not error codes.
constexpr int kChildNoError = 0;
constexpr int kChildCannotSetUp = 254;
constexpr int kChildUnexpected = 253;

// Runs `body` in a forked child after `setUp` and gives the code the body raised (kChildNoError
// when none). `setUp` returns false when the child cannot be prepared.
int runInChild(const std::function<bool()>& setUp, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int status = kChildUnexpected;
    if (!setUp()) {
      status = kChildCannotSetUp;
    } else {
      try {
        body();
        status = kChildNoError;
      } catch (const PlatformError& error) {
        status = error.code;
      } catch (...) {
      }
    }
    _exit(status);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return kChildUnexpected;
  }
  return WEXITSTATUS(status);
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = tempDir_.path().string(); }

  void TearDown() override { closeAllFiles(); }

  // Permission checks do not apply to root, so the child gives up its privileges first.
  int runUnprivileged(const std::function<void()>& body) {
    return runInChild(
        [this] {
          if (geteuid() != 0) {
            return true;
          }
          constexpr uid_t kNobody = 65534;
          return chown(dir_.c_str(), kNobody, kNobody) == 0 && setgroups(0, nullptr) == 0 &&
                 setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody;
        },
        body);
  }

  // The two kinds of read-only medium: the test directory bound read-only over itself, and a
  // small file system holding a copy of the directory, mounted read-only. They refuse in
  // different orders: the mounted one answers EROFS before it looks at permissions.
  enum class Medium { kReadOnlyBind, kReadOnlyMount };
  static constexpr Medium kMedia[] = {Medium::kReadOnlyBind, Medium::kReadOnlyMount};

  // The child sees the test directory on a read-only medium in a mount namespace of its own, so
  // nothing outside the child is affected. Unprivileged, it gives up root after mounting.
  int runOnReadOnlyMedium(Medium medium, const std::function<void()>& body,
                          bool unprivileged = false, const std::vector<gid_t>& groups = {}) {
    return runInChild(
        [this, medium, unprivileged, &groups] {
          const bool root = geteuid() == 0;
          if (unprivileged && !root) {
            return false;
          }
          if (unshare(CLONE_NEWNS) != 0) {
            const uid_t uid = geteuid();
            const gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
              return false;
            }
            writeBytes("/proc/self/setgroups", "deny");
            writeBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            writeBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
          }
          if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
          }
          if (medium == Medium::kReadOnlyBind) {
            if (mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                    0) {
              return false;
            }
          } else if (!mountReadOnlyCopy(root)) {
            return false;
          }
          if (chdir(dir_.c_str()) != 0 || access(".", W_OK) == 0 || errno != EROFS) {
            return false;
          }
          constexpr uid_t kNobody = 65534;
          return !unprivileged ||
                 (setgroups(groups.size(), groups.data()) == 0 && setgid(kNobody) == 0 &&
                  setuid(kNobody) == 0 && geteuid() == kNobody);
        },
        body);
  }

  // Mounts a small file system over the test directory with a copy of its files (contents,
  // modes, owners, links), then makes it read-only.
  bool mountReadOnlyCopy(bool root) {
    struct Entry {
      fs::path name;
      std::string content;
      std::string linkTarget;
      struct stat info;
    };
    std::vector<Entry> copied;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      Entry e{entry.path().filename(), "", "", {}};
      if (lstat(entry.path().c_str(), &e.info) != 0) {
        return false;
      }
      if (S_ISLNK(e.info.st_mode)) {
        e.linkTarget = fs::read_symlink(entry.path()).string();
      } else if (S_ISREG(e.info.st_mode)) {
        e.content = readBytes(entry.path().string());
      } else {
        return false;
      }
      copied.push_back(std::move(e));
    }
    if (mount("tolvenar-test", dir_.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
      return false;
    }
    for (const Entry& e : copied) {
      const std::string path = (fs::path(dir_) / e.name).string();
      if (!e.linkTarget.empty()) {
        if (symlink(e.linkTarget.c_str(), path.c_str()) != 0) {
          return false;
        }
        continue;
      }
      writeBytes(path, e.content);
      if (chmod(path.c_str(), e.info.st_mode & 07777) != 0 ||
          (root && chown(path.c_str(), e.info.st_uid, e.info.st_gid) != 0)) {
        return false;
      }
    }
    return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  testing_support::TempDir tempDir_;
  std::string dir_;
};

TEST_F(RecordFileTest, AbsentFileIsCreatedEmptyInLowerCaseAndReadsAsZeros) {
  openRecordFile(1, "SPLIFT.PAS", 200);
  std::vector<Field> fields = defineFields(1, {160, 40});
  EXPECT_EQ(entries(), std::vector<std::string>{"splift.pas"});
  EXPECT_EQ(fileLength(1), 0);
  setField(fields[0], "stale");
  readRecord(1, 1);
  EXPECT_EQ(fieldText(fields[0]), std::string(160, '\0'));
  EXPECT_EQ(fieldText(fields[1]), std::string(40, '\0'));
}

TEST_F(RecordFileTest, ShortFileReadsItsBytesThenZeros) {
  writeBytes("marker", "abcd");
  openRecordFile(1, "marker", 200);
  std::vector<Field> fields = defineFields(1, {200});
  readRecord(1, 1);
  EXPECT_EQ(fieldText(fields[0]), "abcd" + std::string(196, '\0'));
}

TEST_F(RecordFileTest, RecordBeyondTheEndReadsAsZerosAfterAFullRecord) {
  std::string content;
  for (int day = 1; day <= 365; ++day) {
    std::string record = "day " + std::to_string(day);
    record.resize(200, ' ');
    content += record;
  }
  writeBytes("splift.pas", content);
  openRecordFile(1, "splift.pas", 200);
  std::vector<Field> fields = defineFields(1, {160, 40});
  EXPECT_EQ(fileLength(1), 365 * 200);

  readRecord(1, 365);
  EXPECT_EQ(fieldText(fields[0]).substr(0, 8), "day 365 ");
  EXPECT_EQ(fieldText(fields[1]), std::string(40, ' '));
  readRecord(1, 2);
  EXPECT_EQ(fieldText(fields[0]).substr(0, 6), "day 2 ");
  readRecord(1, 366);
  EXPECT_EQ(fieldText(fields[0]), std::string(160, '\0'));
  EXPECT_EQ(fieldText(fields[1]), std::string(40, '\0'));
}

TEST_F(RecordFileTest, WriteRecordStoresTheBufferAndGrowsTheFile) {
  openRecordFile(3, "marker", 4);
  std::vector<Field> fields = defineFields(3, {4});
  setField(fields[0], " 5");
  writeRecord(3, 1);
  EXPECT_EQ(fileLength(3), 4);
  EXPECT_EQ(readBytes("marker"), " 5  ");

  setField(fields[0], "abcd");
  writeRecord(3, 3);
  EXPECT_EQ(fileLength(3), 12);
  EXPECT_EQ(readBytes("marker"), " 5  " + std::string(4, '\0') + "abcd");

  // Reading record 1 again shows what was written, through the same field.
  readRecord(3, 1);
  EXPECT_EQ(fieldText(fields[0]), " 5  ");
}

TEST_F(RecordFileTest, SetFieldCutsAndPadsWithoutTouchingNeighbours) {
  openRecordFile(1, "readings", 12);
  std::vector<Field> fields = defineFields(1, {4, 4, 4});
  setField(fields[0], "xxxx");
  setField(fields[2], "zzzz");
  setField(fields[1], " 5");
  EXPECT_EQ(fieldText(fields[1]), std::string({32, 53, 32, 32}));
  setField(fields[1], "abcdef");
  EXPECT_EQ(fieldText(fields[1]), "abcd");
  setField(fields[1], "");
  EXPECT_EQ(fieldText(fields[1]), "    ");
  EXPECT_EQ(fieldText(fields[0]), "xxxx");
  EXPECT_EQ(fieldText(fields[2]), "zzzz");
}

TEST_F(RecordFileTest, FieldsMustFitTheRecord) {
  openRecordFile(1, "splift.pas", 200);
  std::vector<Field> fields = defineFields(1, {160, 40});
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[1].offset, 160);
  EXPECT_EQ(fields[1].width, 40);
  EXPECT_CODE(50, defineFields(1, {160, 41}));
  EXPECT_CODE(50, defineFields(1, {201}));
  EXPECT_CODE(50, defineFields(1, {100, INT_MAX}));
  EXPECT_EQ(defineFields(1, {200, 0}).size(), 2u);
}

TEST_F(RecordFileTest, FieldsKeepTheirTextAfterClose) {
  writeBytes("readings", "Gen 1");
  openRecordFile(2, "readings", 20);
  std::vector<Field> fields = defineFields(2, {20});
  readRecord(2, 1);
  closeFile(2);
  EXPECT_EQ(fieldText(fields[0]), "Gen 1" + std::string(15, '\0'));

  // A new opening under the same number has a buffer of its own.
  openRecordFile(2, "readings", 20);
  std::vector<Field> fresh = defineFields(2, {20});
  setField(fresh[0], "Exo 1");
  EXPECT_EQ(fieldText(fields[0]), "Gen 1" + std::string(15, '\0'));
}

TEST_F(RecordFileTest, ClosingIsHarmlessWhenNothingIsOpen) {
  closeFile(7);
  openRecordFile(1, "splift.pas", 200);
  openRecordFile(2, "readings", 20);
  closeFile(1);
  closeFile(1);
  EXPECT_CODE(54, fileLength(1));
  EXPECT_EQ(fileLength(2), 0);
  closeAllFiles();
  closeAllFiles();
  EXPECT_CODE(54, fileLength(2));
  // Closing frees the numbers for another opening.
  openRecordFile(1, "splift.pas", 200);
  openRecordFile(2, "readings", 20);
}

TEST_F(RecordFileTest, ArgumentsAreChecked) {
  EXPECT_CODE(64, openRecordFile(1, "", 200));
  EXPECT_CODE(5, openRecordFile(1, "splift.pas", 0));
  EXPECT_CODE(5, openRecordFile(1, "splift.pas", -1));
  EXPECT_CODE(5, openRecordFile(1, "splift.pas", 32768));
  EXPECT_CODE(5, openRecordFile(0, "splift.pas", 200));
  EXPECT_TRUE(entries().empty());

  openRecordFile(1, "splift.pas", 200);
  EXPECT_CODE(55, openRecordFile(1, "readings", 20));
  EXPECT_EQ(entries(), std::vector<std::string>{"splift.pas"});

  EXPECT_CODE(54, defineFields(2, {20}));
  EXPECT_CODE(54, readRecord(2, 1));
  EXPECT_CODE(54, writeRecord(2, 1));
  EXPECT_CODE(54, fileLength(2));

  EXPECT_CODE(63, readRecord(1, 0));
  EXPECT_CODE(63, writeRecord(1, -1));
  EXPECT_CODE(63, readRecord(1, LONG_MAX));
  EXPECT_CODE(63, readRecord(1, LONG_MIN));
  EXPECT_EQ(fileLength(1), 0);

  // The largest record that starts below 2^31 is still readable.
  openRecordFile(2, "readings", 1);
  readRecord(2, 0x80000000L);
  EXPECT_CODE(63, readRecord(2, 0x80000001L));
  openRecordFile(3, "marker", 32767);
  readRecord(3, 65539);
  EXPECT_CODE(63, readRecord(3, 65540));

  EXPECT_CODE(76, openRecordFile(4, "sub/marker", 4));
  EXPECT_CODE(76, openRecordFile(4, std::string_view("marker\0x", 8), 4));
}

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

int openDescriptorCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

bool isOpenDescriptor(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFdTest, ClosesOnceWhereverTheDescriptorWasMoved) {
  static_assert(!std::is_copy_constructible_v<UniqueFd> && !std::is_copy_assignable_v<UniqueFd>);
  const int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd first(raw);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.close(), 0);  // a moved-from owner closes nothing
    EXPECT_TRUE(isOpenDescriptor(raw));
    UniqueFd third;
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
    EXPECT_TRUE(isOpenDescriptor(raw));
  }
  EXPECT_FALSE(isOpenDescriptor(raw));

  // Assigning over an owner closes what it held; closing early leaves nothing for later.
  const int a = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int b = open("/dev/null", O_RDONLY | O_CLOEXEC);
  UniqueFd holder(a);
  holder = UniqueFd(b);
  EXPECT_FALSE(isOpenDescriptor(a));
  EXPECT_EQ(holder.close(), 0);
  EXPECT_FALSE(isOpenDescriptor(b));
  EXPECT_EQ(holder.close(), 0);

  const int before = openDescriptorCount();
  {
    UniqueDir dir(opendir("."));
    UniqueFile file(std::fopen("/dev/null", "r"));
    ASSERT_TRUE(dir && file);
    EXPECT_EQ(openDescriptorCount(), before + 2);
  }
  EXPECT_EQ(openDescriptorCount(), before);
}

// Every way through opening, failing and closing gives back each descriptor it took.
TEST_F(RecordFileTest, NoDescriptorIsLeftOpen) {
  writeBytes("SPLIFT.PAS", "text");
  fs::create_directory("folder");
  fs::create_directory_symlink("folder", "link");
  fs::create_symlink("nowhere", "dangling");
  const int before = openDescriptorCount();
  openRecordFile(1, "splift.pas", 200);  // found in another spelling
  openRecordFile(2, "readings", 20);     // created
  EXPECT_CODE(55, openRecordFile(2, "readings", 20));
  EXPECT_CODE(75, openRecordFile(3, "folder", 4));
  EXPECT_CODE(75, openRecordFile(3, "link", 4));
  EXPECT_CODE(75, openRecordFile(3, "dangling", 4));
  EXPECT_EQ(openDescriptorCount(), before + 2);
  closeFile(1);
  EXPECT_EQ(openDescriptorCount(), before + 1);
  openRecordFile(1, "splift.pas", 200);
  closeAllFiles();
  EXPECT_EQ(openDescriptorCount(), before);
}

// A helper that raises for its caller, as the record file code has several.
[[noreturn]] void raiseForCaller(int code, RaiseSite where = {}) {
  raisePlatformError(code, where);
}

TEST_F(RecordFileTest, FailureLocationsNameTheRaisingPlace) {
  // Raised here or through a helper, the location is the calling line of this file.
  const unsigned direct = __LINE__ + 1;
  EXPECT_EQ(locationOf([] { raisePlatformError(5); }) % 10000, direct);
  const unsigned helped = __LINE__ + 1;
  EXPECT_EQ(locationOf([] { raiseForCaller(5); }) % 10000, helped);
  EXPECT_EQ(locationOf([] { raiseForCaller(5); }) / 10000, 9u);

  // Each operation of the record files reports a place of its own, also where a shared check
  // raises, and the places of another file differ from these however the lines fall.
  fs::create_directory("folder");
  openRecordFile(1, "splift.pas", 200);
  const std::vector<unsigned> places = {
      locationOf([] { openRecordFile(2, "folder", 4); }),
      locationOf([] { deleteFile("folder"); }),
      locationOf([] { readRecord(1, 0); }),
      locationOf([] { writeRecord(1, 0); }),
      locationOf([] { readRecord(3, 1); }),
      locationOf([] { writeRecord(3, 1); }),
      locationOf([] { fileLength(3); }),
      locationOf([] { defineFields(3, {4}); }),
      locationOf([] { setField(Field{}, "x"); }),
      locationOf([] { fieldText(Field{}); }),
  };
  for (unsigned place : places) {
    EXPECT_EQ(place / 10000, locationNumber(RaiseSite("src/platform/record_file.cpp", 0)) / 10000);
    EXPECT_NE(place % 10000, 0u);
  }
  EXPECT_EQ(std::set<unsigned>(places.begin(), places.end()).size(), places.size());
  EXPECT_NE(locationNumber(RaiseSite("record_file.cpp", 40)),
            locationNumber(RaiseSite("console.cpp", 40)));

  // Real raise sites of the files that raise failures: each file has a number of its own, none
  // the number of "any other file" that this test file gets.
  const unsigned fileNumbers[] = {
      locationOf([] { readRecord(1, 0); }) / 10000,
      locationOf([] { console().setCursor(0, 1); }) / 10000,
      locationOf([] { setSystemDate("not a date"); }) / 10000,
  };
  const std::set<unsigned> distinct(std::begin(fileNumbers), std::end(fileNumbers));
  EXPECT_EQ(distinct.size(), std::size(fileNumbers));
  EXPECT_FALSE(distinct.contains(9u));
}

TEST_F(RecordFileTest, ErrnoValuesMapOntoTheErrorCodes) {
  struct Case {
    int error;
    int code;
  };
  const Case cases[] = {
      {EROFS, 70},     {EACCES, 75},  {EPERM, 75},  {EISDIR, 75}, {ETXTBSY, 75},
      {ENOENT, 76},    {ENOTDIR, 76}, {EMFILE, 67}, {ENFILE, 67}, {ENOMEM, 7},
      {EIO, 72},       {ENXIO, 57},   {ENODEV, 57}, {ENOSPC, 51}, {EDQUOT, 51},
      {EFBIG, 51},     {EINVAL, 51},  {EBADF, 51},  {0, 51},      {-1, 51},
#ifdef ENOMEDIUM
      {ENOMEDIUM, 71},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorCodeForErrno(c.error), c.code) << "errno " << c.error;
  }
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

// A failing close is a failure of the step that closes, reported with its code, and the
// number is free again all the same.
TEST_F(RecordFileTest, FailingCloseIsReported) {
  struct Restore {
    RecordFileCalls saved = recordFileCalls();
    ~Restore() { recordFileCalls() = saved; }
  } restore;
  static int failWith = 0;
  recordFileCalls().close = [](int fd) {
    ::close(fd);
    if (failWith == 0) {
      return 0;
    }
    errno = failWith;
    return -1;
  };
  const int before = openDescriptorCount();
  struct Case {
    int error;
    int code;  // -1: no failure
  };
  const Case cases[] = {{EIO, 72}, {ENOSPC, 51}, {EDQUOT, 51}, {EINTR, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    failWith = 0;
    openRecordFile(3, "marker", 4);
    openRecordFile(1, "splift.pas", 200);
    failWith = c.error;
    EXPECT_CODE(c.code, closeFile(3));
    EXPECT_CODE(54, fileLength(3));
    EXPECT_CODE(c.code, closeAllFiles());
    EXPECT_CODE(54, fileLength(1));
    EXPECT_EQ(openDescriptorCount(), before);
  }
}

// A folder with no room for another entry, or a user over the quota, refuses to create the file:
// access denied, as a full directory is, and not an unexpected failure. Files already there are
// opened as always.
TEST_F(RecordFileTest, NoRoomToCreateTheFileIsAccessDenied) {
  struct Restore {
    RecordFileCalls saved = recordFileCalls();
    ~Restore() { recordFileCalls() = saved; }
  } restore;
  static int failWith = 0;
  recordFileCalls().openat = [](int dir, const char* name, int flags, mode_t mode) {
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
  };
  for (Medium medium : kMedia) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (medium == Medium::kReadOnlyBind ? " on a bind mount" : " on a mount"));
      writeBytes("splift.pas", "text");
      ASSERT_EQ(chown("splift.pas", c.owner, c.group), 0);
      ASSERT_EQ(chmod("splift.pas", c.mode), 0);
      const int code = runOnReadOnlyMedium(medium, [] { openRecordFile(1, "splift.pas", 200); },
                                           true, {kOtherGroup});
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
