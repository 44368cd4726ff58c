// How a record file is found and opened, and what may be removed: the lookup regardless of letter
// case, the regular-file and link checks, the creation of an absent file, the fallback on a
// read-only medium, the deletions. Shared by the record files and the probe of the data tool;
// nothing here raises, each gives its error.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handles.h"

namespace platform {

// A file opened, or the errno value of why not.
struct Opening {
  UniqueFd fd;
  int error = 0;         // the errno value when no file was opened
  int writeRefusal = 0;  // opened, but every write is refused with this code
  struct stat info {};   // the opened file
};

// Only plain names of the folder are served; a NUL would silently cut the name short.
bool isPlainName(std::string_view name);

// The entries of the folder whose names differ from each of `names` at most in letter case, in
// byte order, for each name: one listing of the folder, whatever the number of names.
std::vector<std::vector<std::string>> entriesLike(int dirFd, const std::vector<std::string>& names);

// The entry for `name`: the exact spelling when it exists (or cannot be looked at, which the
// opening then reports), else the first entry in byte order that differs only in letter case;
// nothing when none matches. `listed`, when given, is what entriesLike gave for the name, so
// that the folder is not listed again.
std::optional<std::string> findEntry(int dirFd, const std::string& name,
                                     const std::vector<std::string>* listed = nullptr);

// Opens an existing file as a record file opens it. Nothing is ever written through a symbolic
// link or a second name: a file under a symbolic link is opened for reading only, one with a
// second name as any other, and every write to either is refused as access denied.
Opening openExisting(int dirFd, const std::string& name);

// Creates `name` empty, or opens it when someone created it meanwhile.
Opening createEmpty(int dirFd, const std::string& name);

// Whether an entry, as fstatat without following links describes it, is a regular file itself
// with no other name: the only kind the start-up removes.
bool isPlainFile(const struct stat& entryInfo);

FileIdentity identityOf(const struct stat& info);

// Whether this process is in `group`, as its own group or a supplementary one.
bool inGroup(gid_t group);

// The entry a deletion of `name` removes, the one the opening would open and never another
// spelling of it, or the program's error code that refuses it (53 when no entry matches).
struct Deletion {
  std::string entry;
  int code = 0;
};
Deletion entryToDelete(std::string_view name);

// The code of a deletion refused with `error`; a file gone since the lookup is code 53 like one
// never there.
int deletionCode(int error);

// Removes `name` as deleteEmptyFile does; gives whether it did, or the code that refused it.
struct EmptyRemoval {
  bool removed = false;
  int code = 0;
};
EmptyRemoval removeEmptyEntry(std::string_view name, const FileIdentity& opened);

}  // namespace platform
