#include "platform/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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
  // Nonzero when every write to the file is refused, with this code: the medium is
  // write-protected, or the name is a symbolic link or one of several names of the file.
  int writeRefusal = 0;
  FileIdentity identity;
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

// Every entry of the folder whose name differs from `name` at most in letter case, in byte order.
std::vector<std::string> entriesLike(int dirFd, const std::string& name) {
  std::vector<std::string> found;
  const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return found;
  }
  const UniqueDir dir(fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return found;
  }
  while (const dirent* entry = readdir(dir.get())) {
    if (sameIgnoringCase(entry->d_name, name)) {
      found.emplace_back(entry->d_name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Finds the directory entry for `name`: the exact spelling when it exists, else the first (in byte
// order) entry that differs only in letter case. Gives nothing when no entry matches.
std::optional<std::string> findEntry(int dirFd, const std::string& name) {
  struct stat info {};
  if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return name;
  }
  if (errno != ENOENT) {
    // Let the operation itself report what is wrong with the name.
    return name;
  }
  std::vector<std::string> found = entriesLike(dirFd, name);
  if (found.empty()) {
    return std::nullopt;
  }
  return found.front();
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

// Opens `name` of the folder as a regular file, never waiting: O_NONBLOCK keeps a FIFO or a
// device from holding the opening (no key could end the program there, only a signal), and
// what is not a regular file is refused with EACCES, looked at before it is opened and checked
// again once it is. The flag is cleared again for the reads and writes. Gives no
// descriptor, with errno set, when it cannot; `info` describes the opened file.
UniqueFd openRegular(int dirFd, const std::string& name, int flags, struct stat& info) {
  struct stat seen {};
  if (fstatat(dirFd, name.c_str(), &seen, 0) == 0 && !S_ISREG(seen.st_mode)) {
    errno = EACCES;
    return UniqueFd();
  }
  UniqueFd fd(
      recordFileCalls().openat(dirFd, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
  if (!fd) {
    return fd;
  }
  int error = 0;
  if (fstat(fd.get(), &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EACCES;
  } else if (const int status = fcntl(fd.get(), F_GETFL);
             status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    fd.close();
    errno = error;
  }
  return fd;
}

// Opens an existing file; gives no descriptor, with errno set, when it cannot. Nothing is ever
// written through a symbolic link or a second name: a file under a symbolic link is opened for
// reading only, one with a second name as any other, and every write to either is refused as
// access denied.
UniqueFd openExisting(int dirFd, const std::string& name, int& writeRefusal, struct stat& info) {
  writeRefusal = 0;
  UniqueFd fd = openRegular(dirFd, name, O_RDWR | O_NOFOLLOW, info);
  if (!fd && errno == ELOOP) {
    // Shared data is often linked in, so what the link points at is still read.
    fd = openRegular(dirFd, name, O_RDONLY, info);
    if (!fd && (errno == ENOENT || errno == ELOOP)) {
      // A link that leads to no file (dangling, or links in a circle): refused like the other
      // links that lead to no regular file; creating the file would write through it.
      errno = EACCES;
    }
    writeRefusal = kAccessDenied;
  } else if (!fd && errno == EROFS) {
    // A write-protected medium is reported when something is written, not when it is opened. The
    // retry's own refusal is the one reported: no write was tried.
    fd = openRegular(dirFd, name, O_RDONLY | O_NOFOLLOW, info);
    if (fd && !permitsWriting(info)) {
      // A file the user may not write is refused at opening on any medium; a read-only mount
      // answers EROFS before it looks at the permissions, a read-only bind mount after.
      fd.close();
      errno = EACCES;
    }
    writeRefusal = kWriteProtected;
  }
  if (fd && info.st_nlink > 1) {
    // A hard link: a write would change the file under its other names as well.
    writeRefusal = kAccessDenied;
  }
  return fd;
}

// Creates `name` empty, or opens it when someone created it meanwhile; raises what refuses it.
UniqueFd createEmpty(int dirFd, const std::string& name, int& writeRefusal, struct stat& info) {
  writeRefusal = 0;
  // O_EXCL keeps a dangling symbolic link from creating a file somewhere else.
  UniqueFd fd(recordFileCalls().openat(dirFd, name.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd) {
    if (fstat(fd.get(), &info) != 0) {
      raiseErrno(errno);
    }
    return fd;
  }
  int error = errno;
  if (error == ENOSPC || error == EDQUOT) {
    // The directory cannot take another entry.
    raisePlatformError(kAccessDenied);
  }
  if (error != EEXIST) {
    raiseErrno(error);
  }
  // Someone created it meanwhile: open it as it is now, never through a link.
  fd = openRegular(dirFd, name, O_RDWR | O_NOFOLLOW, info);
  if (!fd) {
    raiseErrno(errno == ELOOP ? EACCES : errno);
  }
  if (info.st_nlink > 1) {
    writeRefusal = kAccessDenied;
  }
  return fd;
}

// Whether an entry, as fstatat without following links describes it, is a regular file itself
// with no other name: the only kind the start-up removes.
bool isPlainFile(const struct stat& entryInfo) {
  return S_ISREG(entryInfo.st_mode) && entryInfo.st_nlink == 1;
}

FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// Closes through the replaceable call; gives the errno of a failed close, 0 when it closed.
int closeDescriptor(UniqueFd& fd) {
  if (!fd) {
    return 0;
  }
  // On Linux the descriptor is released even when close is interrupted.
  if (recordFileCalls().close(fd.release()) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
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

// The entry a deletion of `name` removes: the one openRecordFile would open, never another
// spelling of it. Raises what refuses the name, and code 53 when no entry matches.
std::string entryToDelete(std::string_view name, RaiseSite where = {}) {
  if (name.empty()) {
    raisePlatformError(kBadArgument, where);
  }
  checkPlainName(name, where);
  std::optional<std::string> found = findEntry(AT_FDCWD, std::string(name));
  if (!found) {
    raisePlatformError(kFileNotFound, where);
  }
  return *found;
}

// A deletion refused with `error`; a file gone since the lookup is code 53 like one never there.
[[noreturn]] void raiseDeletionErrno(int error, RaiseSite where = {}) {
  raisePlatformError(error == ENOENT ? kFileNotFound : errorCodeForErrno(error), where);
}

FileProbe::Kind kindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return FileProbe::Kind::Regular;
  }
  if (S_ISDIR(mode)) {
    return FileProbe::Kind::Folder;
  }
  if (S_ISFIFO(mode)) {
    return FileProbe::Kind::Fifo;
  }
  if (S_ISSOCK(mode)) {
    return FileProbe::Kind::Socket;
  }
  return FileProbe::Kind::Device;
}

// What the probed entry is and leads to, whose it is and who may use it.
void describeEntry(int dirFd, FileProbe& probe) {
  struct stat info {};
  if (fstatat(dirFd, probe.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return;
  }
  probe.link = S_ISLNK(info.st_mode);
  if (probe.link && fstatat(dirFd, probe.entry.c_str(), &info, 0) != 0) {
    return;  // leads nowhere
  }
  probe.kind = kindOf(info.st_mode);
  probe.ownedByUser = info.st_uid == geteuid();
  probe.mode = info.st_mode & 07777;
  probe.owner = info.st_uid;
}

}  // namespace

std::string userName(unsigned uid) {
  passwd entry{};
  passwd* user = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &user) == 0 && user != nullptr) {
    return user->pw_name;
  }
  return std::to_string(uid);
}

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
  if (std::optional<std::string> found = findEntry(AT_FDCWD, spelling)) {
    spelling = *found;
  }
  struct stat info {};
  file.fd = openExisting(AT_FDCWD, spelling, file.writeRefusal, info);
  if (!file.fd) {
    if (errno != ENOENT) {
      raiseErrno(errno);
    }
    file.fd = createEmpty(AT_FDCWD, lowerCase(name), file.writeRefusal, info);
  }
  file.identity = identityOf(info);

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
  if (int error = closeDescriptor(fd)) {
    raiseErrno(error);
  }
}

void closeAllFiles() {
  int firstError = 0;
  for (auto& [number, file] : openFiles()) {
    if (int error = closeDescriptor(file.fd); error != 0 && firstError == 0) {
      firstError = error;
    }
  }
  openFiles().clear();
  if (firstError != 0) {
    raiseErrno(firstError);
  }
}

FileIdentity fileIdentity(int fileNumber) {
  return openFileOrRaise(fileNumber).identity;
}

void deleteFile(std::string_view name) {
  const std::string entry = entryToDelete(name);
  if (unlink(entry.c_str()) != 0) {
    raiseDeletionErrno(errno);
  }
}

bool deleteEmptyFile(std::string_view name, const FileIdentity& opened) {
  // The data tool holds a lock on the folder while it writes there. Held exclusively from the
  // check to the removal, it keeps a mark of the tool from being renamed into place in between
  // and removed with the empty file; while a write of the tool is at work, the empty file is
  // left for the next start to remove. A folder that cannot be locked is served unlocked.
  const UniqueFd folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder && flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return false;
  }
  const std::string entry = entryToDelete(name);
  struct stat info {};
  if (fstatat(AT_FDCWD, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    raiseDeletionErrno(errno);
  }
  if (!isPlainFile(info)) {
    return false;
  }
  // Another file under the name now (a mark made meanwhile renamed into place), or the file
  // written meanwhile: not the empty file the opening found or made.
  if (identityOf(info) != opened || info.st_size != 0) {
    return false;
  }
  if (unlink(entry.c_str()) != 0) {
    raiseDeletionErrno(errno);
  }
  return true;
}

FileProbe probeRecordFile(const std::string& folder, std::string_view name, std::size_t maxBytes) {
  FileProbe probe;
  // O_PATH: the program works in a folder it may search but not list, so the probe must too.
  const UniqueFd dir(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    probe.refusal = errorCodeForErrno(errno);
    return probe;
  }
  const std::string wanted(name);
  probe.sameNames = entriesLike(dir.get(), wanted);
  // The write permission the program needs to create or remove a file there.
  if (faccessat(dir.get(), ".", W_OK | X_OK, 0) != 0) {
    probe.folderRefusal = errorCodeForErrno(errno);
  }
  // A folder removed while a shell is still in it takes no new file (creating one fails ENOENT).
  struct stat folderState {};
  if (probe.folderRefusal == 0 && fstat(dir.get(), &folderState) == 0 &&
      folderState.st_nlink == 0) {
    probe.folderRefusal = kPathNotFound;
  }
  if (name.empty() || wanted.find('/') != std::string::npos ||
      wanted.find('\0') != std::string::npos) {
    probe.refusal = name.empty() ? kBadFileName : kPathNotFound;
    return probe;
  }
  const std::optional<std::string> found = findEntry(dir.get(), wanted);
  if (!found) {
    probe.creates = true;
    probe.refusal = probe.folderRefusal;
    return probe;
  }
  probe.entry = *found;
  describeEntry(dir.get(), probe);
  struct stat info {};
  UniqueFd fd = openExisting(dir.get(), probe.entry, probe.writeRefusal, info);
  if (!fd) {
    if (errno == ENOENT) {
      // Gone since the lookup: the program, coming now, would create it.
      probe.entry.clear();
      probe.creates = true;
      probe.refusal = probe.folderRefusal;
    } else {
      probe.refusal = errorCodeForErrno(errno);
    }
    return probe;
  }
  // The entry itself, as the start-up's removal looks at it.
  struct stat entryInfo {};
  const bool entrySeen =
      fstatat(dir.get(), probe.entry.c_str(), &entryInfo, AT_SYMLINK_NOFOLLOW) == 0;
  struct stat folderInfo {};
  probe.removalRefusal = probe.folderRefusal;
  if (probe.removalRefusal == 0 && entrySeen && geteuid() != 0 &&
      fstat(dir.get(), &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0 &&
      folderInfo.st_uid != geteuid() && entryInfo.st_uid != geteuid()) {
    // In a sticky folder only the owner of an entry, or of the folder, may remove it.
    probe.removalRefusal = errorCodeForErrno(EPERM);
  }
  probe.plainFile =
      entrySeen && isPlainFile(entryInfo) && identityOf(entryInfo) == identityOf(info);
  probe.length = static_cast<std::int64_t>(info.st_size);
  // Read to the end, as the program's reads do, not to the size: a file whose size says nothing
  // (those of /proc give 0) still gives bytes.
  const std::size_t chunk = 65536;
  std::size_t done = 0;
  while (done < maxBytes) {
    const std::size_t wantedBytes = std::min(maxBytes, done + chunk);
    probe.bytes.resize(wantedBytes);
    const ssize_t got =
        pread(fd.get(), probe.bytes.data() + done, wantedBytes - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      probe.readRefusal = errorCodeForErrno(errno);
      break;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  probe.bytes.resize(done);
  return probe;
}

RecordFileCalls& recordFileCalls() {
  static RecordFileCalls calls{[](int dir, const char* name, int flags, mode_t mode) {
                                 return ::openat(dir, name, flags, mode);
                               },
                               ::close};
  return calls;
}

}  // namespace platform
