/*
 * Makes, copies and finds files in a folder reached through its open descriptor, and reads files
 * and makes folders by path. New names come from randomSuffix by way of underFreshName, and
 * isTemporaryName accepts just that shape, so making temporaries and clearing them away rest on
 * the same two constants. A copy goes through createExclusive, then keepOwnerAndMode, then
 * writeWhole, and is unlinked if a later step fails. Success is 0 or an empty string; failures are
 * errno values or text.
 */
#include "platform/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/full_io.h"
#include "platform/program_output.h"
#include "platform/system_calls.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Used both to make suffixes and to recognise them: after a change here, temporaries already lying
// in a folder under the old form are no longer found.
constexpr std::size_t kSuffixLength = 8;
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string randomSuffix() {
  static std::random_device device;
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    suffix += kSuffixLetters[device() % kSuffixLetters.size()];
  }
  return suffix;
}

bool isTemporaryName(std::string_view name, const WrittenNames& written) {
  for (const std::string_view file : written) {
    for (const std::string_view kind : {".new-", ".old-"}) {
      // The length of dot, file name and kind: for "a.txt" and ".new-" it is 1 + 5 + 5 = 11, so a
      // matching name has exactly 19 characters.
      const std::size_t prefix = 1 + file.size() + kind.size();
      // The length is compared first, which keeps name[0] and the substr calls below within the
      // name.
      if (name.size() == prefix + kSuffixLength && name[0] == '.' &&
          name.substr(1, file.size()) == file &&
          name.substr(1 + file.size(), kind.size()) == kind &&
          name.find_first_not_of(kSuffixLetters, prefix) == std::string_view::npos) {
        return true;
      }
    }
  }
  return false;
}

std::vector<std::string> temporariesIn(int dirFd, const WrittenNames& written) {
  std::vector<std::string> found;
  // Opened anew rather than using dirFd itself: the listing gets its own read position, and
  // closedir leaves the caller's descriptor open.
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const UniqueDir listing(listFd >= 0 ? systemCalls().fdopendir(listFd) : nullptr);
  if (!listing) {
    // A successful fdopendir takes listFd over; only after a failed one must it be closed by hand.
    if (listFd >= 0) {
      ::close(listFd);
    }
    return found;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    struct stat info {};
    if (isTemporaryName(entry->d_name, written) &&
        ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      found.emplace_back(entry->d_name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> removeLeftovers(int dirFd, const WrittenNames& written) {
  std::vector<std::string> removed;
  for (const std::string& name : temporariesIn(dirFd, written)) {
    // A name that cannot be removed is skipped and left out of the result.
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
      removed.push_back(name);
    }
  }
  return removed;
}

EntryKind kindAt(int dirFd, const std::string& name, int& error, struct stat& info) {
  if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // Also set to ENOENT for Missing; on success `error` is left untouched, and `info` is filled.
    error = errno;
    return error == ENOENT ? EntryKind::Missing : EntryKind::Unknown;
  }
  if (S_ISLNK(info.st_mode)) {
    return EntryKind::Link;
  }
  return S_ISREG(info.st_mode) ? EntryKind::Regular : EntryKind::Other;
}

int underFreshName(const std::string& prefix, std::string& name,
                   const std::function<int(const std::string&)>& attempt) {
  // Starting from EEXIST lets the first try run; any other result, success included, ends the
  // loop.
  int error = EEXIST;
  for (int tries = 0; tries < 100 && error == EEXIST; ++tries) {
    name = prefix + randomSuffix();
    error = attempt(name);
  }
  return error;
}

UniqueFd createExclusive(int dirFd, const std::string& prefix, std::string& name, int& error) {
  UniqueFd fd;
  error = underFreshName(prefix, name, [&](const std::string& fresh) {
    fd = UniqueFd(systemCalls().openat(
        dirFd, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
        0666));
    // A failed try leaves `fd` at -1, so assigning over it closes nothing and errno is still that
    // of openat.
    return fd ? 0 : errno;
  });
  return fd;
}

// Where the rights or the file system allow no more, as much is kept as they allow: only root
// may give a file away, a group is kept where the user is in it, and some file systems (FAT)
// keep no owners or modes at all. So a tool run by root in another user's folder leaves that
// user's files as usable as they were.
int keepOwnerAndMode(int fd, const struct stat& old) {
  auto allowed = [](int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
  };
  bool ownerKept = true;
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (!allowed(errno)) {
      return errno;
    }
    ownerKept = false;
    // An owner of -1 means unchanged, so this second try sets the group alone.
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && !allowed(errno)) {
      return errno;
    }
  }
  // Those bits are only kept for the owner they were given for.
  const mode_t mode = old.st_mode & (ownerKept ? 07777 : 0777);
  if (::fchmod(fd, mode) != 0 && !allowed(errno)) {
    return errno;
  }
  return 0;
}

int writeWhole(UniqueFd& file, const std::string& bytes) {
  if (const int error = writeAll(file.get(), bytes.data(), bytes.size())) {
    return error;
  }
  // Flushed before the close so that a disk error is still reported here; on an early return the
  // descriptor stays with `file`, whose owner closes it.
  if (systemCalls().fsync(file.get()) != 0) {
    return errno;
  }
  return file.close();
}

int copyExclusive(int dirFd, const std::string& from, const std::string& prefix,
                  std::string& name) {
  const UniqueFd in(::openat(dirFd, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat old {};
  if (!in || ::fstat(in.get(), &old) != 0) {
    return errno;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n =
        readFullyAt(in.get(), buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n < 0) {
      return errno;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A short read means the end of the file: 70000 bytes come as 65536 and then 4464. A file of
    // exactly 65536 bytes takes a second read that gives 0.
    if (static_cast<std::size_t>(n) < sizeof buffer) {
      break;
    }
  }
  int error = 0;
  UniqueFd out = createExclusive(dirFd, prefix, name, error);
  if (!out) {
    name.clear();
    return error;
  }
  // Done while the copy is still empty, so the old mode is applied, where allowed, before any
  // content is in it.
  error = keepOwnerAndMode(out.get(), old);
  if (error == 0) {
    error = writeWhole(out, bytes);
  }
  if (error != 0) {
    ::unlinkat(dirFd, name.c_str(), 0);
    name.clear();
  }
  return error;
}

std::string makeFolder(const fs::path& dir, std::vector<fs::path>& created) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Collects innermost first: with only "a" present, "a/b/c" gives "a/b/c", then "a/b".
  // symlink_status counts a dangling link as present.
  for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    missing.push_back(p);
    // A root is its own parent, so without this the walk would not end.
    if (p == p.parent_path()) {
      break;
    }
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
      return escapeControls(it->string()) + ": cannot create the folder: " + std::strerror(errno);
    }
    // Recorded one by one, so after a failure `created` still tells the caller what to undo.
    created.push_back(*it);
  }
  return {};
}

void removeFolders(const std::vector<fs::path>& created) {
  // Innermost first, since rmdir only removes empty folders; one that has gained other content
  // stays.
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    ::rmdir(it->c_str());
  }
}

FileRead readWholeFile(const fs::path& path, std::uintmax_t maxSize) {
  FileRead result;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A missing file may set `ec` as well, hence the test of the type.
  if (ec && status.type() != fs::file_type::not_found) {
    // A file that cannot be looked at (a symbolic link loop, a directory without access) is
    // there but unreadable; taking it for missing would hide the fault.
    result.exists = true;
    result.error = ec.message();
    return result;
  }
  if (!fs::exists(status)) {
    return result;
  }
  result.exists = true;
  if (!fs::is_regular_file(status)) {
    result.error = "not a regular file";
    return result;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    result.error = ec.message();
    return result;
  }
  if (size > maxSize) {
    result.error = "too large (" + std::to_string(size) + " bytes)";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot be opened for reading";
    return result;
  }
  result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    result.error = "cannot be read";
    result.bytes.clear();
  }
  return result;
}

}  // namespace platform
