#include "platform/full_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/system_calls.h"

namespace platform {

ssize_t readFullyAt(int fd, char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

namespace {

// Puts all `size` bytes through `put(done)`, which writes what follows the first `done`: on
// through short transfers and interruptions, nothing taken counting as a full medium. Allocates
// nothing, so that writeAll stays async-signal-safe.
template <typename Put>
int putAll(std::size_t size, Put put) noexcept {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = put(done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (n == 0) {
      return ENOSPC;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int writeFullyAt(int fd, const char* data, std::size_t size, off_t offset) {
  return putAll(size, [&](std::size_t done) {
    return ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
  });
}

int writeAll(int fd, const void* data, std::size_t size) noexcept {
  const char* bytes = static_cast<const char*>(data);
  return putAll(
      size, [&](std::size_t done) { return systemCalls().write(fd, bytes + done, size - done); });
}

}  // namespace platform
