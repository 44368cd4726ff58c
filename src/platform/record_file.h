// Fixed-length record files in the current directory, read and written through a record buffer
// laid out in fixed-width text fields. Every failure raises a PlatformError.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A slice of a file's record buffer. It keeps its last text after the file is closed.
struct Field {
  std::shared_ptr<std::string> buffer;
  int offset = 0;
  int width = 0;
};

// Opens `name` for reading and writing with records of `recordLength` bytes; an absent file is
// created empty (with the name in lower case). Only a regular file is opened, and never with a
// wait: a FIFO, socket, device or folder under the name, or at the end of a symbolic link, is
// refused with code 75. A file under a symbolic link or with more than one name is read, but
// every write to it is refused with code 75.
void openRecordFile(int fileNumber, std::string_view name, int recordLength);
std::vector<Field> defineFields(int fileNumber, const std::vector<int>& widths);
// Fills the buffer with record n; bytes beyond the end of the file read as code 0.
void readRecord(int fileNumber, long recordNumber);
void writeRecord(int fileNumber, long recordNumber);
std::string fieldText(const Field& field);
// Cuts a longer text to the field's width and pads a shorter one with blanks.
void setField(const Field& field, std::string_view text);
std::int64_t fileLength(int fileNumber);
void closeFile(int fileNumber);
void closeAllFiles();
void deleteFile(std::string_view name);

// Which file an opening found or made.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity fileIdentity(int fileNumber);

// Removes `name` only while it is still the file `opened` names, a regular file itself (no
// symbolic link) with no other name, and empty; anything else under the name is left alone.
// Gives whether it removed the file. Raises code 53 when no file of the name is there.
bool deleteEmptyFile(std::string_view name, const FileIdentity& opened);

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

// The name of user `uid`, or the number when the user has no name. A look-up in the user
// database, which may be a network service: only for a message that names the user.
std::string userName(unsigned uid);

// The system calls of the record files that tests replace to make them fail.
struct RecordFileCalls {
  int (*openat)(int dir, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
};
RecordFileCalls& recordFileCalls();

// Maps an errno value of a file operation onto the program's error codes.
int errorCodeForErrno(int error);

}  // namespace platform
