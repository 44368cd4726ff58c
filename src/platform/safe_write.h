// All-or-nothing writing of a folder's files, the removal of one, and the leftovers of writes
// that were cut short (whole-file reading comes with folder_files.h). For the data tool, which
// writes the program's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_files.h"

namespace platform {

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
// Leftovers of earlier writes of any of `written` that were cut short are removed first, when no
// other write is at work in the folder.
// Existing files are replaced only when `mayReplace`, or when empty and `mayReplaceEmpty`; a
// symbolic link or anything but a regular file at a final name is never replaced. A replaced
// file keeps its owner, group and mode as far as the user's rights allow; a new one is made as
// any new file is.
WriteOutcome writeFilesSafely(const std::filesystem::path& dir,
                              const std::vector<OutputFile>& files, const WrittenNames& written,
                              bool mayReplace, bool mayReplaceEmpty);

// The temporary files that writes left in `dir` when they were cut short (by a signal, a
// crash, a power cut): regular files of the temporary naming of `written`. None while a write
// is at work in `dir`.
std::vector<std::string> findLeftovers(const std::filesystem::path& dir,
                                       const WrittenNames& written);

enum class Removal { Removed, Absent, Refused };
// Removes the regular file `name` of `dir`; a symbolic link there is left alone (Refused), as
// is anything that is not a regular file. `error` says why when it was not removed. Leftovers
// of interrupted writes of `written` are removed as well, their paths put in `removedLeftovers`.
Removal removeRegularFile(const std::filesystem::path& dir, const std::string& name,
                          const WrittenNames& written, std::string& error,
                          std::vector<std::string>& removedLeftovers);

}  // namespace platform
