// Preloaded into the program by the end-to-end tests that must catch it in the middle of its
// file work: an open of the file named by TOLVENAR_HOLD_OPEN opens the FIFO named by
// TOLVENAR_HOLD_FIFO instead, which nobody writes, so the open waits in the kernel as one on a
// hung file server would. Every other open goes through unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int openHeldOrReal(const char* realName, const char* path, int flags, mode_t mode) {
  const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, realName));
  const char* held = std::getenv("TOLVENAR_HOLD_OPEN");
  const char* fifo = std::getenv("TOLVENAR_HOLD_FIFO");
  if (held != nullptr && fifo != nullptr && path != nullptr && std::strcmp(path, held) == 0) {
    return real(fifo, O_RDONLY);
  }
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  return openHeldOrReal("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  return openHeldOrReal("open64", path, flags, mode);
}
