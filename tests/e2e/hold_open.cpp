// Preloaded into the program by the end-to-end tests that must catch it in the middle of its
// file work: an open of a file named as TOLVENAR_HOLD_OPEN says (in any folder) opens the FIFO
// named by TOLVENAR_HOLD_FIFO instead, which nobody writes, so the open waits in the kernel as
// one on a hung file server would. Every other open goes through unchanged.
// Likewise the removal of a file named as TOLVENAR_HOLD_UNLINK says waits until the test has
// opened that FIFO for writing and closed it again, and then goes on: the test acts in between.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The last part of `path` is `name`.
bool namedAs(const char* path, const char* name) {
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash == nullptr ? path : slash + 1, name) == 0;
}

// The open that waits, for a path of the held name; -2 for any other path.
int heldOpen(const char* path) {
  const char* held = std::getenv("TOLVENAR_HOLD_OPEN");
  const char* fifo = std::getenv("TOLVENAR_HOLD_FIFO");
  if (held == nullptr || fifo == nullptr || path == nullptr || !namedAs(path, held)) {
    return -2;
  }
  return real<OpenFunction>("open")(fifo, O_RDONLY);
}

// Waits before the removal of a path of the held name, until the FIFO's writer has come and gone.
void holdRemoval(const char* path) {
  const char* held = std::getenv("TOLVENAR_HOLD_UNLINK");
  const char* fifo = std::getenv("TOLVENAR_HOLD_FIFO");
  if (held == nullptr || fifo == nullptr || path == nullptr || !namedAs(path, held)) {
    return;
  }
  const int fd = real<OpenFunction>("open")(fifo, O_RDONLY);
  if (fd < 0) {
    return;
  }
  char byte = 0;
  for (ssize_t got = 1; got != 0;) {
    got = read(fd, &byte, 1);
    if (got < 0 && errno != EINTR) {
      break;
    }
  }
  close(fd);
}

using UnlinkFunction = int (*)(const char*);
using UnlinkAtFunction = int (*)(int, const char*, int);

}  // namespace

// The mode argument is there only when a file may be created.
#define TAKE_MODE(flags, mode)                                      \
  mode_t mode = 0;                                                  \
  if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
    va_list rest;                                                   \
    va_start(rest, flags);                                          \
    mode = va_arg(rest, mode_t);                                    \
    va_end(rest);                                                   \
  }

extern "C" int open(const char* path, int flags, ...) {
  TAKE_MODE(flags, mode)
  const int held = heldOpen(path);
  return held != -2 ? held : real<OpenFunction>("open")(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  TAKE_MODE(flags, mode)
  const int held = heldOpen(path);
  return held != -2 ? held : real<OpenFunction>("open64")(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  TAKE_MODE(flags, mode)
  const int held = heldOpen(path);
  return held != -2 ? held : real<OpenAtFunction>("openat")(dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
  TAKE_MODE(flags, mode)
  const int held = heldOpen(path);
  return held != -2 ? held : real<OpenAtFunction>("openat64")(dir, path, flags, mode);
}

extern "C" int unlink(const char* path) {
  holdRemoval(path);
  return real<UnlinkFunction>("unlink")(path);
}

extern "C" int unlinkat(int dir, const char* path, int flags) {
  holdRemoval(path);
  return real<UnlinkAtFunction>("unlinkat")(dir, path, flags);
}
