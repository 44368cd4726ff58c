#include "platform/full_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system_calls.h"
#include "testing/files.h"

namespace platform {
namespace {

// A write that takes at most two bytes at a time and is interrupted before every other one, as a
// terminal or a pipe may be; `zeroAfter` bytes in, it takes nothing more.
struct ShortWrites {
  static inline int calls = 0;
  static inline std::size_t taken = 0;
  static inline std::size_t zeroAfter = 0;  // 0: never
  SystemCalls saved = systemCalls();
  ShortWrites() {
    calls = 0;
    taken = 0;
    zeroAfter = 0;
    systemCalls().write = [](int fd, const void* data, std::size_t size) -> ssize_t {
      if (++calls % 2 == 1) {
        errno = EINTR;
        return -1;
      }
      if (zeroAfter != 0 && taken >= zeroAfter) {
        return 0;
      }
      const ssize_t put = ::write(fd, data, size < 2 ? size : 2);
      taken += put > 0 ? static_cast<std::size_t>(put) : 0;
      return put;
    };
  }
  ~ShortWrites() { systemCalls() = saved; }
};

TEST(FullIo, WriteAllGoesOnThroughShortAndInterruptedWrites) {
  testing_support::TempDir temp;
  const std::string text = "Restore the screen\r\n";
  {
    ShortWrites writes;
    const int fd = ::open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(writeAll(fd, text.data(), text.size()), 0);
    ::close(fd);
    EXPECT_EQ(testing_support::readFile("out"), text);

    // A write that takes nothing is a full medium, and what went before stays written.
    const int again = ::open("out", O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(again, 0);
    ShortWrites::taken = 0;
    ShortWrites::zeroAfter = 4;
    EXPECT_EQ(writeAll(again, text.data(), text.size()), ENOSPC);
    ::close(again);
    EXPECT_EQ(testing_support::readFile("out"), text.substr(0, 4));
  }
  // A failure is given as its errno value.
  EXPECT_EQ(writeAll(-1, text.data(), text.size()), EBADF);
}

TEST(FullIo, ReadsAndWritesAtAnOffsetTakeTheWholeLength) {
  testing_support::TempDir temp;
  const int fd = ::open("file", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string record(70000, 'r');
  EXPECT_EQ(writeFullyAt(fd, record.data(), record.size(), 10), 0);
  std::string back(80000, '\0');
  // Up to the end of the file, and no further.
  EXPECT_EQ(readFullyAt(fd, back.data(), back.size(), 10), 70000);
  EXPECT_EQ(back.substr(0, 70000), record);
  EXPECT_EQ(readFullyAt(fd, back.data(), back.size(), 90000), 0);
  ::close(fd);
  EXPECT_EQ(readFullyAt(fd, back.data(), back.size(), 0), -1);
  EXPECT_EQ(writeFullyAt(fd, record.data(), record.size(), 0), EBADF);
}

}  // namespace
}  // namespace platform
