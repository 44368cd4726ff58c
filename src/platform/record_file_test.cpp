#include "platform/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "platform/console.h"
#include "platform/system_calls.h"
#include "platform/system_date.h"
#include "testing/record_files.h"
#include "testing/system_calls.h"

namespace platform {
namespace {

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
  // The file digit of each raising file is fixed, as error reports quote it; a path or a name
  // alone gives the same, and any other file 9.
  const std::pair<const char*, unsigned> digits[] = {
      {"src/platform/record_file.cpp", 1},
      {"record_file.cpp", 1},
      {"console.cpp", 2},
      {"system_date.cpp", 3},
      {"platform_error.cpp", 4},
      {"shell.cpp", 9},
      {"/a/b/record_file.cpp.bak", 9},
      {"", 9},
  };
  for (const auto& [file, digit] : digits) {
    EXPECT_EQ(locationNumber(RaiseSite(file, 1234)), digit * 10000 + 1234) << file;
  }
  EXPECT_EQ(locationNumber(RaiseSite(nullptr, 12345)), 9u * 10000 + 2345);
  EXPECT_EQ(locationOf([] { readRecord(1, 0); }) / 10000, 1u);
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

// A failing close is a failure of the step that closes, reported with its code, and the
// number is free again all the same.
TEST_F(RecordFileTest, FailingCloseIsReported) {
  const testing_support::SystemCallsRestored restore;
  static int failWith = 0;
  systemCalls().close = [](int fd) {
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

}  // namespace
}  // namespace platform
