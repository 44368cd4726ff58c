// The steps the safe writer builds on: exclusive creation of temporary files and their naming,
// whole writes flushed to disk, copies, owners and modes kept, the kind of an entry, folders made
// and removed again; and the reading of a whole file. Each gives its error rather than raising.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handles.h"

namespace platform {

// The names of the files a writer writes: the temporary files of their naming are its own.
using WrittenNames = std::vector<std::string_view>;

// ".NAME.new-XXXXXXXX" or ".NAME.old-XXXXXXXX" for a NAME of `written`.
bool isTemporaryName(std::string_view name, const WrittenNames& written);

// ".NAME.new-" + random letters for a temporary file that replaces NAME; ".NAME.old-" for the
// old file kept to put back.
std::string randomSuffix();

// Tries `attempt` on fresh names, `prefix` and a randomSuffix, until one is not taken (100 tries
// at most): 0 with that name in `name`, or the errno value of the last try (EEXIST when every
// name was taken).
int underFreshName(const std::string& prefix, std::string& name,
                   const std::function<int(const std::string&)>& attempt);

// The regular files of the temporary naming of `written` in the folder, sorted.
std::vector<std::string> temporariesIn(int dirFd, const WrittenNames& written);

// Removes the leftovers of the folder, which the caller holds locked alone; gives their names.
std::vector<std::string> removeLeftovers(int dirFd, const WrittenNames& written);

enum class EntryKind { Missing, Regular, Link, Other, Unknown };

// What `name` of the folder is, not following a link; `error` is set for Unknown.
EntryKind kindAt(int dirFd, const std::string& name, int& error, struct stat& info);

// Makes a new file under a fresh name beginning with `prefix`, never opening anything that
// already sits there: its descriptor, its name in `name`, or the errno value in `error`.
UniqueFd createExclusive(int dirFd, const std::string& prefix, std::string& name, int& error);

// Gives a new file the owner, group and mode of the file it is to replace; gives the error.
int keepOwnerAndMode(int fd, const struct stat& old);

// Writes, flushes and closes; gives the error, 0 when all went well.
int writeWhole(UniqueFd& file, const std::string& bytes);

// A copy of the file `from` under a fresh name beginning with `prefix`, flushed to disk; gives
// the error, 0 when all went well.
int copyExclusive(int dirFd, const std::string& from, const std::string& prefix, std::string& name);

// The missing folders from `dir` upwards, outermost first, created; gives the error message.
std::string makeFolder(const std::filesystem::path& dir,
                       std::vector<std::filesystem::path>& created);
void removeFolders(const std::vector<std::filesystem::path>& created);

struct FileRead {
  bool exists = false;
  std::string bytes;
  std::string error;  // set when the file exists but cannot be read
};
// The whole file; one larger than `maxSize` is refused unread.
FileRead readWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize);

}  // namespace platform
