#include "tolvenar_data/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include "platform/program_output.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

namespace datatool {

namespace fs = std::filesystem;

std::string shown(const fs::path& path) {
  return platform::escapeControls(path.string());
}

FileRead readWholeFile(const fs::path& path) {
  FileRead result;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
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
  if (size > kMaxFileSize) {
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

namespace {

int systemOpenat(int dir, const char* name, int flags, unsigned mode) {
  return ::openat(dir, name, flags, mode);
}
long systemWrite(int fd, const void* data, unsigned long size) {
  return ::write(fd, data, size);
}
int systemRenameat(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat(fromDir, from, toDir, to);
}
int systemLinkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}

std::string errorText(int error) {
  return std::strerror(error);
}

// Closes the descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and gives the error of close, 0 when none.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

constexpr std::size_t kSuffixLength = 8;
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string randomSuffix() {
  static std::random_device device;
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    suffix += kSuffixLetters[device() % kSuffixLetters.size()];
  }
  return suffix;
}

// ---- Leftovers of interrupted writes ------------------------------------------------------
//
// Every write holds a lock on the folder while it works there: shared, so that writes need not
// wait for each other. A write that gets the lock exclusively knows that no other is at work in
// the folder, so that every temporary file of the tool's own naming there is a leftover of a
// write that was cut short (a signal, a crash, a power cut), and can go.

// ".NAME.new-XXXXXXXX" or ".NAME.old-XXXXXXXX" for a file NAME the tool writes.
bool isTemporaryName(std::string_view name) {
  static constexpr std::string_view kWritten[] = {kDayFileName, kReadingFileName, kMarkerFileName,
                                                  kDaySourceName, kReadingSourceName};
  for (const std::string_view file : kWritten) {
    for (const std::string_view kind : {".new-", ".old-"}) {
      const std::size_t prefix = 1 + file.size() + kind.size();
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

// The regular files of the tool's temporary naming in the folder, sorted.
std::vector<std::string> temporariesIn(int dirFd) {
  std::vector<std::string> found;
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (listing == nullptr) {
    if (listFd >= 0) {
      ::close(listFd);
    }
    return found;
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    if (isTemporaryName(entry->d_name) &&
        ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      found.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  std::sort(found.begin(), found.end());
  return found;
}

enum class FolderLock { Alone, Shared, None };

// Takes the folder's lock exclusively, or else shared: an exclusive holder only looks for
// leftovers for a moment, so a shared lock is waited for a little. Without locks (a file
// system that has none, or another program holding the folder locked) the write goes on
// unlocked, and removes no leftovers.
FolderLock lockFolder(int dirFd) {
  if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0) {
    return FolderLock::Alone;
  }
  int error = errno;
  for (int attempt = 0; attempt < 200 && error == EWOULDBLOCK; ++attempt) {
    if (::flock(dirFd, LOCK_SH | LOCK_NB) == 0) {
      return FolderLock::Shared;
    }
    error = errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return FolderLock::None;
}

// Removes the leftovers of the folder, which the caller holds locked alone; gives their names.
std::vector<std::string> removeLeftovers(int dirFd) {
  std::vector<std::string> removed;
  for (const std::string& name : temporariesIn(dirFd)) {
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
      removed.push_back(name);
    }
  }
  return removed;
}

enum class Kind { Missing, Regular, Link, Other, Unknown };

Kind kindAt(int dirFd, const std::string& name, int& error, struct stat& info) {
  if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return error == ENOENT ? Kind::Missing : Kind::Unknown;
  }
  if (S_ISLNK(info.st_mode)) {
    return Kind::Link;
  }
  return S_ISREG(info.st_mode) ? Kind::Regular : Kind::Other;
}

Kind kindAt(int dirFd, const std::string& name, int& error) {
  struct stat info {};
  return kindAt(dirFd, name, error, info);
}

// Makes a new file under a fresh name beginning with `prefix`, never opening anything that
// already sits there; gives its name and descriptor, or the error.
int createExclusive(int dirFd, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + randomSuffix();
    const int fd = fileSystemCalls().openat(
        dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      return fd;
    }
    if (errno != EEXIST) {
      return -errno;
    }
  }
  return -EEXIST;
}

// Gives a new file the owner, group and mode of the file it is to replace, so that a tool run by
// root in another user's folder leaves that user's files as usable as they were. Gives the
// error, 0 when all went well. Where the rights or the file system allow no more, as much is
// kept as they allow: only root may give a file away, a group is kept where the user is in it,
// and some file systems (FAT) keep no owners or modes at all.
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

// Writes, flushes and closes; gives the error, 0 when all went well.
int writeWhole(Descriptor& file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = fileSystemCalls().write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (n == 0) {
      return EIO;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fileSystemCalls().fsync(file.get()) != 0) {
    return errno;
  }
  return file.close();
}

// A copy of the file `from` under a fresh name beginning with `prefix`, flushed to disk; gives
// the error, 0 when all went well.
int copyExclusive(int dirFd, const std::string& from, const std::string& prefix,
                  std::string& name) {
  Descriptor in(::openat(dirFd, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat old {};
  if (in.get() < 0 || ::fstat(in.get(), &old) != 0) {
    return errno;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return errno;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  const int fd = createExclusive(dirFd, prefix, name);
  if (fd < 0) {
    name.clear();
    return -fd;
  }
  Descriptor out(fd);
  int error = keepOwnerAndMode(out.get(), old);
  if (error == 0) {
    error = writeWhole(out, bytes);
  }
  if (error != 0) {
    ::unlinkat(dirFd, name.c_str(), 0);
    name.clear();
  }
  return error;
}

// The missing folders from `dir` upwards, outermost first, created; gives the error message.
std::string makeFolder(const fs::path& dir, std::vector<fs::path>& created) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) {
      break;
    }
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
      return shown(*it) + ": cannot create the folder: " + errorText(errno);
    }
    created.push_back(*it);
  }
  return {};
}

void removeFolders(const std::vector<fs::path>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    ::rmdir(it->c_str());
  }
}

}  // namespace

FileSystemCalls& fileSystemCalls() {
  static FileSystemCalls calls{systemOpenat, systemWrite, ::fsync, systemRenameat, systemLinkat};
  return calls;
}

WriteOutcome writeFilesSafely(const fs::path& dir, const std::vector<OutputFile>& files,
                              bool mayReplace, bool mayReplaceEmpty) {
  WriteOutcome outcome;
  std::vector<std::string>& report = outcome.report;
  // Names from outside, as the tool prints them (a line break in a name would make a line of
  // its own).
  const std::string folderName = shown(dir);
  auto path = [&dir](const std::string& name) { return shown(dir / name); };

  std::vector<fs::path> created;
  if (std::string error = makeFolder(dir, created); !error.empty()) {
    report.push_back(error);
    removeFolders(created);
    report.push_back("nothing written");
    return outcome;
  }
  Descriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    report.push_back(folderName + ": cannot open the folder: " + errorText(errno));
    removeFolders(created);
    report.push_back("nothing written");
    return outcome;
  }
  const int dirFd = folder.get();
  const FolderLock lock = lockFolder(dirFd);

  // Everything that would stop the writing is found before anything is written.
  auto kept = [&](Kind kind, off_t size) {
    return kind == Kind::Regular && !mayReplace && !(mayReplaceEmpty && size == 0);
  };
  std::vector<bool> existed;
  std::size_t existing = 0;  // regular files that may not be replaced
  std::vector<struct stat> olds(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const OutputFile& file = files[i];
    int error = 0;
    const Kind kind = kindAt(dirFd, file.name, error, olds[i]);
    existed.push_back(kind == Kind::Regular);
    if (kind == Kind::Link) {
      report.push_back(path(file.name) + ": is a symbolic link; it is not replaced");
    } else if (kind == Kind::Other) {
      report.push_back(path(file.name) + ": is not a regular file; it is not replaced");
    } else if (kind == Kind::Unknown) {
      report.push_back(path(file.name) + ": cannot be looked at: " + errorText(error));
    } else if (kept(kind, olds[i].st_size)) {
      report.push_back(path(file.name) + ": already exists");
      ++existing;
    }
  }
  if (!report.empty()) {
    outcome.onlyExisting = existing == report.size();
    removeFolders(created);
    report.push_back("nothing written; " + folderName + " is as it was");
    return outcome;
  }
  if (lock == FolderLock::Alone) {
    for (const std::string& name : removeLeftovers(dirFd)) {
      outcome.removed.push_back((dir / name).string());
    }
    // Others may write beside this one from now on, but not take what it leaves for a leftover.
    if (::flock(dirFd, LOCK_SH | LOCK_NB) != 0) {
      lockFolder(dirFd);
    }
  }

  std::vector<std::string> temporaries;
  auto discardTemporaries = [&](std::size_t from) {
    for (std::size_t i = from; i < temporaries.size(); ++i) {
      if (::unlinkat(dirFd, temporaries[i].c_str(), 0) != 0 && errno != ENOENT) {
        report.push_back(path(temporaries[i]) +
                         ": could not remove this temporary file: " + errorText(errno));
      }
    }
  };
  auto fail = [&](std::string message) {
    report.push_back(std::move(message));
    discardTemporaries(0);
    removeFolders(created);
    report.push_back("nothing written; " + folderName + " is as it was");
    return outcome;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const OutputFile& file = files[i];
    std::string name;
    const int fd = createExclusive(dirFd, "." + file.name + ".new-", name);
    if (fd < 0) {
      return fail(path(file.name) +
                  ": cannot create a temporary file beside it: " + errorText(-fd));
    }
    temporaries.push_back(name);
    Descriptor out(fd);
    if (existed[i]) {
      if (const int error = keepOwnerAndMode(out.get(), olds[i]); error != 0) {
        return fail(path(file.name) + ": cannot give the new file the owner and mode of the old: " +
                    errorText(error));
      }
    }
    if (const int error = writeWhole(out, file.bytes); error != 0) {
      return fail(path(file.name) + ": cannot be written: " + errorText(error));
    }
  }

  // A file replaced before the last rename gets a second name first, so that it can be put
  // back when a later rename fails.
  std::vector<std::string> backups(files.size());
  auto discardBackups = [&] {
    for (const std::string& backup : backups) {
      if (!backup.empty() && ::unlinkat(dirFd, backup.c_str(), 0) != 0) {
        report.push_back(path(backup) +
                         ": could not remove this copy of the old file: " + errorText(errno));
      }
    }
  };
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    if (!existed[i]) {
      continue;
    }
    std::string name;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      name = "." + files[i].name + ".old-" + randomSuffix();
      error = fileSystemCalls().linkat(dirFd, files[i].name.c_str(), dirFd, name.c_str(), 0) == 0
                  ? 0
                  : errno;
    }
    if (error != 0 && error != EEXIST) {
      // A file system without hard links (a FAT memory stick) gets a copy of the old bytes.
      error = copyExclusive(dirFd, files[i].name, "." + files[i].name + ".old-", name);
    }
    if (error != 0) {
      discardBackups();
      return fail(
          path(files[i].name) +
          ": cannot keep the old file to put back if a later step fails: " + errorText(error));
    }
    backups[i] = name;
  }

  for (std::size_t i = 0; i < files.size(); ++i) {
    int error = 0;
    struct stat now {};
    const Kind kind = kindAt(dirFd, files[i].name, error, now);
    if (kind == Kind::Link) {
      error = ELOOP;  // made a link since the check: still never replaced
    } else if (kept(kind, now.st_size)) {
      error = EEXIST;  // written since the check: still never replaced
    } else if (fileSystemCalls().renameat(dirFd, temporaries[i].c_str(), dirFd,
                                          files[i].name.c_str()) == 0) {
      continue;
    } else {
      error = errno;
    }
    report.push_back(path(files[i].name) + ": cannot be replaced: " + errorText(error));
    discardTemporaries(i);
    // Put back, newest first, what the earlier renames replaced.
    std::vector<std::string> state;
    bool restored = true;
    for (std::size_t j = i; j-- > 0;) {
      const char* name = files[j].name.c_str();
      if (!backups[j].empty()) {
        if (fileSystemCalls().renameat(dirFd, backups[j].c_str(), dirFd, name) == 0) {
          backups[j].clear();
          state.push_back(path(files[j].name) + " was put back as it was");
        } else {
          restored = false;
          state.push_back(path(files[j].name) + " is the new file (" +
                          std::to_string(files[j].bytes.size()) +
                          " bytes) and could not be put back: " + errorText(errno) +
                          "; the old one is kept as " + path(backups[j]));
          backups[j].clear();
        }
      } else if (::unlinkat(dirFd, name, 0) == 0) {
        state.push_back(path(files[j].name) + " was new and is removed again");
      } else {
        restored = false;
        state.push_back(path(files[j].name) + " is the new file (" +
                        std::to_string(files[j].bytes.size()) +
                        " bytes) and could not be removed again: " + errorText(errno));
      }
    }
    for (std::size_t j = i; j < files.size(); ++j) {
      state.push_back(path(files[j].name) +
                      (existed[j] ? " is the old file, unchanged" : " was not written"));
    }
    discardBackups();
    report.insert(report.end(), state.begin(), state.end());
    if (restored) {
      removeFolders(created);
      report.push_back("nothing written; " + folderName + " is as it was");
    } else {
      report.push_back(folderName + " is left partly written, as told above");
    }
    return outcome;
  }
  discardBackups();
  // The renames are safe on disk only once the folder itself is.
  if (fileSystemCalls().fsync(dirFd) != 0) {
    report.push_back(folderName +
                     ": the new files are in place, but the folder could not be "
                     "flushed to disk: " +
                     errorText(errno));
    return outcome;
  }
  outcome.written = true;
  report.clear();
  return outcome;
}

std::vector<std::string> findLeftovers(const fs::path& dir) {
  Descriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
    return {};  // a write is at work there: what it has made is no leftover
  }
  return temporariesIn(folder.get());
}

Removal removeRegularFile(const fs::path& dir, const std::string& name, std::string& error,
                          std::vector<std::string>& removedLeftovers) {
  Descriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    error = errorText(errno);
    return Removal::Refused;
  }
  if (lockFolder(folder.get()) == FolderLock::Alone) {
    for (const std::string& leftover : removeLeftovers(folder.get())) {
      removedLeftovers.push_back((dir / leftover).string());
    }
  }
  int lookError = 0;
  switch (kindAt(folder.get(), name, lookError)) {
    case Kind::Missing:
      return Removal::Absent;
    case Kind::Link:
      error = "is a symbolic link; it is not removed";
      return Removal::Refused;
    case Kind::Other:
      error = "is not a regular file; it is not removed";
      return Removal::Refused;
    case Kind::Unknown:
      error = errorText(lookError);
      return Removal::Refused;
    case Kind::Regular:
      break;
  }
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
    error = errorText(errno);
    return Removal::Refused;
  }
  ::fsync(folder.get());
  return Removal::Removed;
}

}  // namespace datatool
