/*
 * Takes flock locks on a folder's descriptor, trying without blocking and pausing between tries
 * where a writer has to wait.
 */
#include "platform/folder_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

FolderLock lockFolderForWriting(int dirFd) {
  if (const FolderLock alone = lockFolderAlone(dirFd); alone != FolderLock::Busy) {
    return alone;
  }
  // Set so that the loop starts; 200 pauses of 10 ms wait about 2 seconds.
  int error = EWOULDBLOCK;
  for (int attempt = 0; attempt < 200 && error == EWOULDBLOCK; ++attempt) {
    if (::flock(dirFd, LOCK_SH | LOCK_NB) == 0) {
      return FolderLock::Shared;
    }
    error = errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return FolderLock::None;
}

void shareFolderLock(int dirFd) {
  // Converting a flock lock is not atomic: the old one may be lost, so it is taken afresh.
  if (::flock(dirFd, LOCK_SH | LOCK_NB) != 0) {
    lockFolderForWriting(dirFd);
  }
}

FolderLock lockFolderAlone(int dirFd) {
  if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0) {
    return FolderLock::Alone;
  }
  return errno == EWOULDBLOCK ? FolderLock::Busy : FolderLock::None;
}

}  // namespace platform
