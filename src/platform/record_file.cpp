#include "platform/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <optional>

#include "platform/file_handles.h"
#include "platform/platform_error.h"

namespace platform {

namespace {

// Record lengths are 16-bit signed integers in the program.
constexpr int kMaxRecordLength = 32767;
// The byte offset of a record must fit a signed 32-bit file position.
constexpr std::int64_t kMaxRecordOffset = 0x7FFFFFFF;

struct OpenFile {
  UniqueFd fd;
  int recordLength = 0;
  std::shared_ptr<std::string> buffer;
  // Nonzero when the file was opened for reading only: the code every write to it is refused
  // with (the medium is write-protected, or the name is a symbolic link).
  int writeRefusal = 0;
};

std::map<int, OpenFile>& openFiles() {
  static std::map<int, OpenFile> files;
  return files;
}

OpenFile& openFileOrRaise(int fileNumber, RaiseSite where = {}) {
  auto found = openFiles().find(fileNumber);
  if (found == openFiles().end()) {
    raisePlatformError(kFileNotOpen, where);
  }
  return found->second;
}

// Raises the code for an errno value at the caller's place.
[[noreturn]] void raiseErrno(int error, RaiseSite where = {}) {
  raisePlatformError(errorCodeForErrno(error), where);
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string_view name) {
  std::string result(name);
  std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
  return result;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

// Only plain names of the current directory are served; a NUL would silently cut the name short.
void checkPlainName(std::string_view name, RaiseSite where = {}) {
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    raisePlatformError(kPathNotFound, where);
  }
}

// Finds the directory entry for `name`: the exact spelling when it exists, else the first (in byte
// order) entry that differs only in letter case. Gives nothing when no entry matches.
std::optional<std::string> findEntry(const std::string& name) {
  struct stat info {};
  if (lstat(name.c_str(), &info) == 0) {
    return name;
  }
  if (errno != ENOENT) {
    // Let the operation itself report what is wrong with the name.
    return name;
  }
  const UniqueDir dir(opendir("."));
  if (!dir) {
    return std::nullopt;
  }
  std::optional<std::string> match;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view entryName = entry->d_name;
    if (sameIgnoringCase(entryName, name) && (!match || entryName < *match)) {
      match = std::string(entryName);
    }
  }
  return match;
}

bool inGroup(gid_t group) {
  if (group == getegid()) {
    return true;
  }
  const int count = getgroups(0, nullptr);
  if (count <= 0) {
    return false;
  }
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether the permission bits let this process write the file (root may write any file).
bool permitsWriting(const struct stat& info) {
  if (geteuid() == 0) {
    return true;
  }
  if (info.st_uid == geteuid()) {
    return (info.st_mode & S_IWUSR) != 0;
  }
  if (inGroup(info.st_gid)) {
    return (info.st_mode & S_IWGRP) != 0;
  }
  return (info.st_mode & S_IWOTH) != 0;
}

// Opens an existing file; gives no descriptor, with errno set, when it cannot. Nothing is ever
// written through a symbolic link: a linked file is opened for reading only and refuses writes as
// access denied.
UniqueFd openExisting(const std::string& name, int& writeRefusal) {
  writeRefusal = 0;
  UniqueFd fd(open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd && errno == ELOOP) {
    // Shared data is often linked in, so what the link points at is still read.
    fd = UniqueFd(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd && errno == ENOENT) {
      // A dangling link: creating the file would write through it.
      errno = EACCES;
    }
    struct stat info {};
    if (fd && (fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode))) {
      // Refused as a directory under the name itself would be.
      fd.close();
      errno = EISDIR;
    }
    writeRefusal = kAccessDenied;
  } else if (!fd && errno == EROFS) {
    // A write-protected medium is reported when something is written, not when it is opened. The
    // retry's own refusal is the one reported: no write was tried.
    fd = UniqueFd(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (fd && fstat(fd.get(), &info) == 0 && !permitsWriting(info)) {
      // A file the user may not write is refused at opening on any medium; a read-only mount
      // answers EROFS before it looks at the permissions, a read-only bind mount after.
      fd.close();
      errno = EACCES;
    }
    writeRefusal = kWriteProtected;
  }
  return fd;
}

UniqueFd createEmpty(const std::string& name) {
  // O_EXCL keeps a dangling symbolic link from creating a file somewhere else.
  UniqueFd fd(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (!fd) {
    int error = errno;
    if (error == ENOSPC || error == EDQUOT) {
      // The directory cannot take another entry.
      raisePlatformError(kAccessDenied);
    }
    if (error != EEXIST) {
      raiseErrno(error);
    }
    // Someone created it meanwhile: open it as it is now, never through a link.
    fd = UniqueFd(open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
      raiseErrno(errno == ELOOP ? EACCES : errno);
    }
  }
  return fd;
}

std::int64_t recordOffset(const OpenFile& file, long recordNumber, RaiseSite where = {}) {
  if (recordNumber < 1 ||
      static_cast<std::int64_t>(recordNumber - 1) > kMaxRecordOffset / file.recordLength) {
    raisePlatformError(kBadRecordNumber, where);
  }
  return static_cast<std::int64_t>(recordNumber - 1) * file.recordLength;
}

void checkField(const Field& field, RaiseSite where = {}) {
  if (!field.buffer || field.offset < 0 || field.width < 0 ||
      static_cast<std::size_t>(field.offset) + static_cast<std::size_t>(field.width) >
          field.buffer->size()) {
    raisePlatformError(kBadArgument, where);
  }
}

}  // namespace

int errorCodeForErrno(int error) {
  switch (error) {
    case EROFS:
      return kWriteProtected;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return kFileSystemOutOfMemory;
    case EIO:
      return kMediaError;
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return kMediaError;
#endif
    case ENXIO:
    case ENODEV:
      return kDeviceFailure;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return kDriveNotReady;
#endif
    default:
      return kFileSystemFailure;
  }
}

void openRecordFile(int fileNumber, std::string_view name, int recordLength) {
  if (name.empty()) {
    raisePlatformError(kBadFileName);
  }
  if (recordLength < 1 || recordLength > kMaxRecordLength || fileNumber < 1) {
    raisePlatformError(kBadArgument);
  }
  if (openFiles().contains(fileNumber)) {
    raisePlatformError(kFileAlreadyOpen);
  }
  checkPlainName(name);

  OpenFile file;
  file.recordLength = recordLength;
  try {
    file.buffer = std::make_shared<std::string>(static_cast<std::size_t>(recordLength), '\0');
  } catch (const std::bad_alloc&) {
    raisePlatformError(kOutOfMemory);
  }

  std::string spelling(name);
  if (std::optional<std::string> found = findEntry(spelling)) {
    spelling = *found;
  }
  file.fd = openExisting(spelling, file.writeRefusal);
  if (!file.fd) {
    if (errno != ENOENT) {
      raiseErrno(errno);
    }
    file.fd = createEmpty(lowerCase(name));
  }

  try {
    openFiles().emplace(fileNumber, std::move(file));
  } catch (const std::bad_alloc&) {
    // The descriptor closes with `file`.
    raisePlatformError(kOutOfMemory);
  }
}

std::vector<Field> defineFields(int fileNumber, const std::vector<int>& widths) {
  const OpenFile& file = openFileOrRaise(fileNumber);
  std::vector<Field> fields;
  fields.reserve(widths.size());
  int offset = 0;
  for (int width : widths) {
    if (width < 0) {
      raisePlatformError(kBadArgument);
    }
    if (width > file.recordLength - offset) {
      raisePlatformError(kFieldsTooWide);
    }
    fields.push_back(Field{file.buffer, offset, width});
    offset += width;
  }
  return fields;
}

void readRecord(int fileNumber, long recordNumber) {
  OpenFile& file = openFileOrRaise(fileNumber);
  const std::int64_t start = recordOffset(file, recordNumber);
  std::string& buffer = *file.buffer;
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got = pread(file.fd.get(), buffer.data() + done, buffer.size() - done,
                        static_cast<off_t>(start + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      raiseErrno(errno);
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  // Absent records are recognised by these zero bytes.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), '\0');
}

void writeRecord(int fileNumber, long recordNumber) {
  OpenFile& file = openFileOrRaise(fileNumber);
  const std::int64_t start = recordOffset(file, recordNumber);
  if (file.writeRefusal != 0) {
    raisePlatformError(file.writeRefusal);
  }
  const std::string& buffer = *file.buffer;
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t put = pwrite(file.fd.get(), buffer.data() + done, buffer.size() - done,
                         static_cast<off_t>(start + static_cast<std::int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      raiseErrno(errno);
    }
    if (put == 0) {
      // A medium that takes nothing more is full; a record stored in part is still a failure.
      raiseErrno(ENOSPC);
    }
    done += static_cast<std::size_t>(put);
  }
}

std::string fieldText(const Field& field) {
  checkField(field);
  return field.buffer->substr(static_cast<std::size_t>(field.offset),
                              static_cast<std::size_t>(field.width));
}

void setField(const Field& field, std::string_view text) {
  checkField(field);
  const std::size_t width = static_cast<std::size_t>(field.width);
  const std::size_t kept = std::min(width, text.size());
  std::string& buffer = *field.buffer;
  const auto begin = buffer.begin() + field.offset;
  std::copy_n(text.begin(), kept, begin);
  std::fill(begin + static_cast<std::ptrdiff_t>(kept), begin + static_cast<std::ptrdiff_t>(width),
            ' ');
}

std::int64_t fileLength(int fileNumber) {
  const OpenFile& file = openFileOrRaise(fileNumber);
  struct stat info {};
  if (fstat(file.fd.get(), &info) != 0) {
    raiseErrno(errno);
  }
  return static_cast<std::int64_t>(info.st_size);
}

void closeFile(int fileNumber) {
  auto found = openFiles().find(fileNumber);
  if (found == openFiles().end()) {
    return;
  }
  // The number is free again whatever close reports; fields keep the buffer alive.
  UniqueFd fd = std::move(found->second.fd);
  openFiles().erase(found);
  if (int error = fd.close()) {
    raiseErrno(error);
  }
}

void closeAllFiles() {
  int firstError = 0;
  for (auto& [number, file] : openFiles()) {
    if (int error = file.fd.close(); error != 0 && firstError == 0) {
      firstError = error;
    }
  }
  openFiles().clear();
  if (firstError != 0) {
    raiseErrno(firstError);
  }
}

void deleteFile(std::string_view name) {
  if (name.empty()) {
    raisePlatformError(kBadArgument);
  }
  checkPlainName(name);
  // Only the file that openRecordFile would open is removed, never several spellings of it.
  std::optional<std::string> found = findEntry(std::string(name));
  if (!found) {
    raisePlatformError(kFileNotFound);
  }
  if (unlink(found->c_str()) != 0) {
    raisePlatformError(errno == ENOENT ? kFileNotFound : errorCodeForErrno(errno));
  }
}

}  // namespace platform
