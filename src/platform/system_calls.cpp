#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace platform {

namespace {

int systemOpenat(int dir, const char* name, int flags, mode_t mode) {
  return ::openat(dir, name, flags, mode);
}

// Constant-initialized: no guard of a function-local static, which a signal handler must not
// meet.
constinit SystemCalls gCalls{systemOpenat, ::close,  ::write,    ::fsync,
                             ::renameat,   ::linkat, ::fdopendir};

}  // namespace

SystemCalls& systemCalls() noexcept {
  return gCalls;
}

}  // namespace platform
