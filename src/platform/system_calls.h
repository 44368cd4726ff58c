// The system calls of file handling that tests replace, to make one of them fail or to count
// them. Every file operation of the platform that a test needs to fail goes through this table.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

namespace platform {

struct SystemCalls {
  int (*openat)(int dir, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
  int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
  // Opens a folder's listing; each listing of a folder begins here.
  DIR* (*fdopendir)(int fd);
};

// The table in use. Set up before main runs and never allocated, so that a signal handler may
// call through it.
SystemCalls& systemCalls() noexcept;

}  // namespace platform
