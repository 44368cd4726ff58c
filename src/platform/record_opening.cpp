#include "platform/record_opening.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/folder_lock.h"
#include "platform/platform_error.h"
#include "platform/system_calls.h"
#include "platform/text.h"

namespace platform {

namespace {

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
// again once it is. The flag is cleared again for the reads and writes.
Opening openRegular(int dirFd, const std::string& name, int flags) {
  Opening opening;
  struct stat seen {};
  if (fstatat(dirFd, name.c_str(), &seen, 0) == 0 && !S_ISREG(seen.st_mode)) {
    opening.error = EACCES;
    return opening;
  }
  opening.fd = UniqueFd(
      systemCalls().openat(dirFd, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
  if (!opening.fd) {
    opening.error = errno;
    return opening;
  }
  if (fstat(opening.fd.get(), &opening.info) != 0) {
    opening.error = errno;
  } else if (!S_ISREG(opening.info.st_mode)) {
    opening.error = EACCES;
  } else if (const int status = fcntl(opening.fd.get(), F_GETFL);
             status < 0 || fcntl(opening.fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    opening.error = errno;
  }
  if (opening.error != 0) {
    opening.fd.close();
  }
  return opening;
}

}  // namespace

bool isPlainName(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<std::vector<std::string>> entriesLike(int dirFd,
                                                  const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> found(names.size());
  const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return found;
  }
  const UniqueDir dir(systemCalls().fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return found;
  }
  while (const dirent* entry = readdir(dir.get())) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (sameIgnoringCase(entry->d_name, names[i])) {
        found[i].emplace_back(entry->d_name);
      }
    }
  }
  for (std::vector<std::string>& like : found) {
    std::sort(like.begin(), like.end());
  }
  return found;
}

std::optional<std::string> findEntry(int dirFd, const std::string& name,
                                     const std::vector<std::string>* listed) {
  struct stat info {};
  if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    // What cannot be looked at is taken as it is spelt: the opening reports what is wrong.
    return name;
  }
  const std::vector<std::string> found = listed ? *listed : entriesLike(dirFd, {name}).front();
  if (found.empty()) {
    return std::nullopt;
  }
  return found.front();
}

Opening openExisting(int dirFd, const std::string& name) {
  Opening opening = openRegular(dirFd, name, O_RDWR | O_NOFOLLOW);
  if (!opening.fd && opening.error == ELOOP) {
    // Shared data is often linked in, so what the link points at is still read.
    opening = openRegular(dirFd, name, O_RDONLY);
    if (!opening.fd && (opening.error == ENOENT || opening.error == ELOOP)) {
      // A link that leads to no file (dangling, or links in a circle): refused like the other
      // links that lead to no regular file; creating the file would write through it.
      opening.error = EACCES;
    }
    opening.writeRefusal = kAccessDenied;
  } else if (!opening.fd && opening.error == EROFS) {
    // A write-protected medium is reported when something is written, not when it is opened. The
    // retry's own refusal is the one reported: no write was tried.
    opening = openRegular(dirFd, name, O_RDONLY | O_NOFOLLOW);
    if (opening.fd && !permitsWriting(opening.info)) {
      // A file the user may not write is refused at opening on any medium; a read-only mount
      // answers EROFS before it looks at the permissions, a read-only bind mount after.
      opening.fd.close();
      opening.error = EACCES;
    }
    opening.writeRefusal = kWriteProtected;
  }
  if (opening.fd && opening.info.st_nlink > 1) {
    // A hard link: a write would change the file under its other names as well.
    opening.writeRefusal = kAccessDenied;
  }
  return opening;
}

Opening createEmpty(int dirFd, const std::string& name) {
  Opening opening;
  // O_EXCL keeps a dangling symbolic link from creating a file somewhere else.
  opening.fd = UniqueFd(systemCalls().openat(
      dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (opening.fd) {
    if (fstat(opening.fd.get(), &opening.info) != 0) {
      opening.error = errno;
      opening.fd.close();
    }
    return opening;
  }
  const int error = errno;
  if (error != EEXIST) {
    // A folder that cannot take another entry refuses access.
    opening.error = (error == ENOSPC || error == EDQUOT) ? EACCES : error;
    return opening;
  }
  // Someone created it meanwhile: open it as it is now, never through a link.
  opening = openRegular(dirFd, name, O_RDWR | O_NOFOLLOW);
  if (!opening.fd && opening.error == ELOOP) {
    opening.error = EACCES;
  }
  if (opening.fd && opening.info.st_nlink > 1) {
    opening.writeRefusal = kAccessDenied;
  }
  return opening;
}

bool isPlainFile(const struct stat& entryInfo) {
  return S_ISREG(entryInfo.st_mode) && entryInfo.st_nlink == 1;
}

FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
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

Deletion entryToDelete(std::string_view name) {
  if (name.empty()) {
    return Deletion{{}, kBadArgument};
  }
  if (!isPlainName(name)) {
    return Deletion{{}, kPathNotFound};
  }
  std::optional<std::string> found = findEntry(AT_FDCWD, std::string(name));
  if (!found) {
    return Deletion{{}, kFileNotFound};
  }
  return Deletion{*found, 0};
}

int deletionCode(int error) {
  return error == ENOENT ? kFileNotFound : errorCodeForErrno(error);
}

EmptyRemoval removeEmptyEntry(std::string_view name, const FileIdentity& opened) {
  // The data tool holds a lock on the folder while it writes there. Held exclusively from the
  // check to the removal, it keeps a mark of the tool from being renamed into place in between
  // and removed with the empty file; while a write of the tool is at work, the empty file is
  // left for the next start to remove. A folder that cannot be locked is served unlocked.
  const UniqueFd folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder && lockFolderAlone(folder.get()) == FolderLock::Busy) {
    return {};
  }
  const Deletion deletion = entryToDelete(name);
  if (deletion.code != 0) {
    return EmptyRemoval{false, deletion.code};
  }
  struct stat info {};
  if (fstatat(AT_FDCWD, deletion.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return EmptyRemoval{false, deletionCode(errno)};
  }
  // Not a plain file; another file under the name now (a mark made meanwhile renamed into place);
  // or the file written meanwhile: not the empty file the opening found or made.
  if (!isPlainFile(info) || identityOf(info) != opened || info.st_size != 0) {
    return {};
  }
  if (unlink(deletion.entry.c_str()) != 0) {
    return EmptyRemoval{false, deletionCode(errno)};
  }
  return EmptyRemoval{true, 0};
}

}  // namespace platform
