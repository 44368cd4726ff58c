// What the program's opening of a record file would meet in a folder, found without creating,
// writing or removing anything: for the data tool, which predicts what the program will make of
// a reading folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What openRecordFile would meet with `name` in `folder`: the same lookup and the same opening,
// but nothing is created, written or removed. For the data tool, which predicts what the
// program will make of a folder.
struct FileProbe {
  // What the entry is, or what it leads to when it is a symbolic link.
  enum class Kind { None, Regular, Folder, Fifo, Socket, Device };

  std::string entry;                   // the entry the opening takes; empty when none matches
  std::vector<std::string> sameNames;  // entries named like it but for letter case, byte order
  int refusal = 0;           // the code the opening raises; 0 when it opens or creates the file
  bool creates = false;      // no entry matches: the opening creates the file empty
  int writeRefusal = 0;      // opened, but every write is refused with this code
  bool plainFile = false;    // a regular file itself with one name: one deleteEmptyFile removes
  int folderRefusal = 0;     // the code creating or removing an entry of the folder meets
  int removalRefusal = 0;    // the code removing this very entry meets (a sticky folder too)
  bool link = false;         // the entry is a symbolic link
  Kind kind = Kind::None;    // None under a link: the link leads nowhere
  unsigned owner = 0;        // the owner's user id (userName gives the name)
  bool ownedByUser = false;  // the owner is this process's user
  unsigned mode = 0;         // permission bits
  std::int64_t length = 0;
  std::string bytes;    // its first `maxBytes` bytes, as reading gives them
  int readRefusal = 0;  // the code reading raised
};
FileProbe probeRecordFile(const std::string& folder, std::string_view name, std::size_t maxBytes);
// The probes of several names in one folder, which is listed once for all of them.
std::vector<FileProbe> probeRecordFiles(const std::string& folder,
                                        const std::vector<std::string>& names,
                                        std::size_t maxBytes);

// What keeps this process from looking into a folder: the folder itself, which it may not enter
// (search), or a folder on the way there, which it may not search.
struct FolderBarrier {
  bool isFolderItself = false;
  std::string path;  // the folder that refuses the search, as given or a parent of it
  unsigned owner = 0;
  unsigned mode = 0;  // permission bits
};
// The barrier in front of `folder`; nothing when the way in is open (or closed for another
// reason, which the opening then reports).
std::optional<FolderBarrier> folderBarrier(const std::string& folder);

// The name of user `uid`, or the number when the user has no name. A look-up in the user
// database, which may be a network service: only for a message that names the user.
std::string userName(unsigned uid);

}  // namespace platform
