// Whole-file reading and all-or-nothing writing for the data tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datatool {

// Larger than any data file or source can sensibly be; a bigger file is refused unread.
inline constexpr std::uintmax_t kMaxFileSize = 16u * 1024 * 1024;

// A path from outside as the tool prints it: control bytes escaped, a line break included.
std::string shown(const std::filesystem::path& path);

struct FileRead {
  bool exists = false;
  std::string bytes;
  std::string error;  // set when the file exists but cannot be read
};
FileRead readWholeFile(const std::filesystem::path& path);

struct OutputFile {
  std::string name;  // a plain name within the folder
  std::string bytes;
};

struct WriteOutcome {
  bool written = false;
  // What went wrong and the state the folder is left in, one line each; empty on success.
  std::vector<std::string> report;
  // Nothing was written only because files are there that may not be replaced.
  bool onlyExisting = false;
  // The paths of the leftovers of interrupted writes (see findLeftovers) removed first.
  std::vector<std::string> removed;
};

// Writes every file into `dir` (created when missing), all of them or none: each is written
// whole to a new temporary file beside its final name and flushed to disk, and only then are
// they renamed into place. When a rename fails, the files already replaced are put back.
// Leftovers of earlier writes that were cut short are removed first, when no other write is at
// work in the folder.
// Existing files are replaced only when `mayReplace`, or when empty and `mayReplaceEmpty`; a
// symbolic link or anything but a regular file at a final name is never replaced. A replaced
// file keeps its owner, group and mode as far as the user's rights allow; a new one is made as
// any new file is.
WriteOutcome writeFilesSafely(const std::filesystem::path& dir,
                              const std::vector<OutputFile>& files, bool mayReplace,
                              bool mayReplaceEmpty = false);

// The temporary files that writes of this tool left in `dir` when they were cut short (by a
// signal, a crash, a power cut): regular files of its own naming, ".NAME.new-XXXXXXXX" and
// ".NAME.old-XXXXXXXX" for a file NAME it writes. None while a write is at work in `dir`.
std::vector<std::string> findLeftovers(const std::filesystem::path& dir);

enum class Removal { Removed, Absent, Refused };
// Removes the regular file `name` of `dir`; a symbolic link there is left alone (Refused), as
// is anything that is not a regular file. `error` says why when it was not removed. Leftovers
// of interrupted writes are removed as well, their paths put in `removedLeftovers`.
Removal removeRegularFile(const std::filesystem::path& dir, const std::string& name,
                          std::string& error, std::vector<std::string>& removedLeftovers);

// The system calls the writer uses, replaceable so that tests can make each of them fail.
struct FileSystemCalls {
  int (*openat)(int dir, const char* name, int flags, unsigned mode);
  long (*write)(int fd, const void* data, unsigned long size);
  int (*fsync)(int fd);
  int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
  int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
};
FileSystemCalls& fileSystemCalls();

}  // namespace datatool
