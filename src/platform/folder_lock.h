// The lock on a reading folder that keeps the data tool's writes and the program's removal of an
// empty marker apart. Writes hold it shared, so that writes need not wait for each other; a
// holder alone knows that no write is at work in the folder.
#pragma once

namespace platform {

enum class FolderLock {
  Alone,   // held exclusively: no write is at work in the folder
  Shared,  // held beside other writes
  Busy,    // not taken: a write is at work in the folder
  None,    // not taken: the file system has no locks, or another program holds the folder
};

// For a write: the lock exclusively, or else shared. An exclusive holder only looks for leftovers
// for a moment, so a shared lock is waited for a little. Gives Alone, Shared or None.
FolderLock lockFolderForWriting(int dirFd);

// From a lock held alone to one held shared, so that others may write beside this write from now
// on but not take what it leaves for a leftover.
void shareFolderLock(int dirFd);

// The lock exclusively without waiting, for a look that no write may be at work beside: Alone,
// Busy or None.
FolderLock lockFolderAlone(int dirFd);

}  // namespace platform
