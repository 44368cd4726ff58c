#include "platform/record_probe.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_handles.h"
#include "platform/full_io.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "platform/record_opening.h"

namespace platform {

namespace {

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

// The code creating or removing an entry of the folder meets: the write and search permission
// the program needs, and a folder removed while a shell is still in it, which takes no new file
// (creating one fails ENOENT).
int folderRefusalOf(int dirFd) {
  if (faccessat(dirFd, ".", W_OK | X_OK, 0) != 0) {
    return errorCodeForErrno(errno);
  }
  struct stat folderState {};
  if (fstat(dirFd, &folderState) == 0 && folderState.st_nlink == 0) {
    return kPathNotFound;
  }
  return 0;
}

// The entry itself, as the start-up's removal looks at it: whether one removal takes it, and
// what refuses the removal (in a sticky folder only the owner of an entry, or of the folder,
// may remove it).
void describeRemoval(int dirFd, const struct stat& opened, FileProbe& probe) {
  struct stat entryInfo {};
  const bool entrySeen = fstatat(dirFd, probe.entry.c_str(), &entryInfo, AT_SYMLINK_NOFOLLOW) == 0;
  struct stat folderInfo {};
  probe.removalRefusal = probe.folderRefusal;
  if (probe.removalRefusal == 0 && entrySeen && geteuid() != 0 && fstat(dirFd, &folderInfo) == 0 &&
      (folderInfo.st_mode & S_ISVTX) != 0 && folderInfo.st_uid != geteuid() &&
      entryInfo.st_uid != geteuid()) {
    probe.removalRefusal = errorCodeForErrno(EPERM);
  }
  probe.plainFile =
      entrySeen && isPlainFile(entryInfo) && identityOf(entryInfo) == identityOf(opened);
}

// Reads to the end, as the program's reads do, not to the size: a file whose size says nothing
// (those of /proc give 0) still gives bytes. The buffer grows as bytes come.
void readBytes(int fd, std::size_t maxBytes, FileProbe& probe) {
  const std::size_t chunk = 65536;
  std::size_t done = 0;
  while (done < maxBytes) {
    const std::size_t wanted = std::min(maxBytes - done, chunk);
    probe.bytes.resize(done + wanted);
    const ssize_t got =
        readFullyAt(fd, probe.bytes.data() + done, wanted, static_cast<off_t>(done));
    if (got < 0) {
      probe.readRefusal = errorCodeForErrno(errno);
      break;
    }
    done += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < wanted) {
      break;
    }
  }
  probe.bytes.resize(done);
}

// The probe of one name in the open folder, whose entries like it are `like`.
FileProbe probeIn(int dirFd, int folderRefusal, std::string_view name,
                  std::vector<std::string> like, std::size_t maxBytes) {
  FileProbe probe;
  probe.sameNames = std::move(like);
  probe.folderRefusal = folderRefusal;
  if (name.empty() || !isPlainName(name)) {
    probe.refusal = name.empty() ? kBadFileName : kPathNotFound;
    return probe;
  }
  const std::optional<std::string> found = findEntry(dirFd, std::string(name), &probe.sameNames);
  if (!found) {
    probe.creates = true;
    probe.refusal = probe.folderRefusal;
    return probe;
  }
  probe.entry = *found;
  describeEntry(dirFd, probe);
  Opening opening = openExisting(dirFd, probe.entry);
  probe.writeRefusal = opening.writeRefusal;
  if (!opening.fd) {
    if (opening.error == ENOENT) {
      // Gone since the lookup: the program, coming now, would create it.
      probe.entry.clear();
      probe.creates = true;
      probe.refusal = probe.folderRefusal;
    } else {
      probe.refusal = errorCodeForErrno(opening.error);
    }
    return probe;
  }
  describeRemoval(dirFd, opening.info, probe);
  probe.length = static_cast<std::int64_t>(opening.info.st_size);
  readBytes(opening.fd.get(), maxBytes, probe);
  return probe;
}

// Whether the permissions let this process search the folder `path` (its effective ids, as the
// opening uses them).
bool maySearch(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0 || errno != EACCES;
}

FolderBarrier barrierAt(const std::string& path, bool isFolderItself) {
  FolderBarrier barrier{isFolderItself, path, 0, 0};
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    barrier.owner = info.st_uid;
    barrier.mode = info.st_mode & 07777;
  }
  return barrier;
}

}  // namespace

std::optional<FolderBarrier> folderBarrier(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode) && !maySearch(folder)) {
      return barrierAt(folder, true);
    }
    return std::nullopt;
  }
  if (errno != EACCES) {
    return std::nullopt;
  }
  // The first folder on the way, from the start of the path, that may not be searched.
  std::vector<std::string> parts;
  for (std::size_t from = 0; from < folder.size();) {
    const std::size_t end = std::min(folder.find('/', from), folder.size());
    if (end > from) {
      parts.push_back(folder.substr(from, end - from));
    }
    from = end + 1;
  }
  std::string way = folder.starts_with('/') ? "/" : ".";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!maySearch(way)) {
      return barrierAt(way, false);
    }
    if (i + 1 < parts.size()) {
      way = way == "/" ? "/" + parts[i] : way == "." ? parts[i] : way + "/" + parts[i];
    }
  }
  return std::nullopt;
}

std::string userName(unsigned uid) {
  passwd entry{};
  passwd* user = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &user) == 0 && user != nullptr) {
    return user->pw_name;
  }
  return std::to_string(uid);
}

std::vector<FileProbe> probeRecordFiles(const std::string& folder,
                                        const std::vector<std::string>& names,
                                        std::size_t maxBytes) {
  // O_PATH: the program works in a folder it may search but not list, so the probe must too.
  const UniqueFd dir(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    FileProbe refused;
    refused.refusal = errorCodeForErrno(errno);
    return std::vector<FileProbe>(names.size(), refused);
  }
  std::vector<std::vector<std::string>> like = entriesLike(dir.get(), names);
  const int folderRefusal = folderRefusalOf(dir.get());
  std::vector<FileProbe> probes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    probes.push_back(probeIn(dir.get(), folderRefusal, names[i], std::move(like[i]), maxBytes));
  }
  return probes;
}

FileProbe probeRecordFile(const std::string& folder, std::string_view name, std::size_t maxBytes) {
  return probeRecordFiles(folder, {std::string(name)}, maxBytes).front();
}

}  // namespace platform
