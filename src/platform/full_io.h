// Reads and writes of a whole length, on through short transfers and interruptions by signals.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

// Reads up to `size` bytes at `offset`, stopping only at the end of the file. Gives the number
// of bytes read, or -1 with errno set.
ssize_t readFullyAt(int fd, char* data, std::size_t size, off_t offset);

// Writes all `size` bytes at `offset`. Gives 0, or the errno value of the failure; a write that
// takes nothing is a full medium (ENOSPC), and a part written is still a failure.
int writeFullyAt(int fd, const char* data, std::size_t size, off_t offset);

// Writes all `size` bytes at the file's position, through systemCalls().write. Gives 0 or the
// errno value; nothing taken is ENOSPC. Async-signal-safe: it allocates nothing and calls only
// write, so the signal handler that gives the terminal back uses it too.
int writeAll(int fd, const void* data, std::size_t size) noexcept;

}  // namespace platform
