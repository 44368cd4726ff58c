#include "platform/safe_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/file_handles.h"
#include "platform/folder_files.h"
#include "platform/folder_lock.h"
#include "platform/program_output.h"
#include "platform/system_calls.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string errorText(int error) {
  return std::strerror(error);
}

// A file whose removal failed, and why.
struct Unremoved {
  std::string name;
  int error = 0;
};

// What became of a file replaced or made before a later rename failed.
struct PutBack {
  std::size_t file = 0;
  bool backedUp = false;  // it replaced a file, kept as `backup`
  std::string backup;
  int error = 0;  // 0: put back (or the new file removed again)
};

// Where a write stopped, with what it met and what it did about it; the report is made from
// it once all is done.
struct WriteResult {
  enum class Stop { None, Folder, Check, Create, Owner, Write, OldCopy, Rename, Flush };
  Stop stop = Stop::None;
  std::size_t file = 0;  // the file the stop is about
  int error = 0;
  std::string folderError;  // Stop::Folder: the whole line
  // Stop::Check: the line of each file in the way, and how many are only there already.
  std::vector<std::string> inTheWay;
  std::size_t existing = 0;
  std::vector<Unremoved> temporariesLeft;  // temporary files that could not be removed
  std::vector<Unremoved> oldCopiesLeft;    // copies of old files that could not be removed
  std::vector<PutBack> putBack;            // Stop::Rename: newest first
  bool restored = true;
};

// The steps of one write in a folder, each recording into `result` where it stops.
class Write {
 public:
  Write(const fs::path& dir, const std::vector<OutputFile>& files, bool mayReplace,
        bool mayReplaceEmpty)
      : dir_(dir),
        files_(files),
        mayReplace_(mayReplace),
        mayReplaceEmpty_(mayReplaceEmpty),
        existed_(files.size()),
        olds_(files.size()),
        backups_(files.size()) {}

  bool openFolder();
  bool check();
  bool removeLeftovers(const WrittenNames& written, std::vector<std::string>& removed);
  bool writeTemporaries();
  bool keepOldCopies();
  bool rename();
  bool flush();

  const WriteResult& result() const { return result_; }
  bool existed(std::size_t i) const { return existed_[i]; }
  void removeMadeFolders() const { removeFolders(created_); }

 private:
  bool kept(EntryKind kind, off_t size) const {
    return kind == EntryKind::Regular && !mayReplace_ && !(mayReplaceEmpty_ && size == 0);
  }
  bool stop(WriteResult::Stop stop, std::size_t file, int error);
  void discardTemporaries(std::size_t from);
  void discardOldCopies();
  void rollBack(std::size_t failed);

  const fs::path& dir_;
  const std::vector<OutputFile>& files_;
  const bool mayReplace_;
  const bool mayReplaceEmpty_;
  std::vector<fs::path> created_;
  UniqueFd folder_;
  FolderLock lock_ = FolderLock::None;
  std::vector<bool> existed_;
  std::vector<struct stat> olds_;
  std::vector<std::string> temporaries_;
  std::vector<std::string> backups_;
  WriteResult result_;
};

bool Write::openFolder() {
  if (std::string error = makeFolder(dir_, created_); !error.empty()) {
    result_.folderError = std::move(error);
  } else if (folder_ = UniqueFd(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
             !folder_) {
    result_.folderError =
        escapeControls(dir_.string()) + ": cannot open the folder: " + errorText(errno);
  } else {
    lock_ = lockFolderForWriting(folder_.get());
    return true;
  }
  result_.stop = WriteResult::Stop::Folder;
  return false;
}

// Everything that would stop the writing is found before anything is written.
bool Write::check() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const std::string path = escapeControls((dir_ / files_[i].name).string());
    int error = 0;
    const EntryKind kind = kindAt(folder_.get(), files_[i].name, error, olds_[i]);
    existed_[i] = kind == EntryKind::Regular;
    if (kind == EntryKind::Link) {
      result_.inTheWay.push_back(path + ": is a symbolic link; it is not replaced");
    } else if (kind == EntryKind::Other) {
      result_.inTheWay.push_back(path + ": is not a regular file; it is not replaced");
    } else if (kind == EntryKind::Unknown) {
      result_.inTheWay.push_back(path + ": cannot be looked at: " + errorText(error));
    } else if (kept(kind, olds_[i].st_size)) {
      result_.inTheWay.push_back(path + ": already exists");
      ++result_.existing;
    }
  }
  if (result_.inTheWay.empty()) {
    return true;
  }
  result_.stop = WriteResult::Stop::Check;
  return false;
}

// Alone in the folder, every temporary file of the writer's naming there is a leftover of a
// write that was cut short (a signal, a crash, a power cut), and can go.
bool Write::removeLeftovers(const WrittenNames& written, std::vector<std::string>& removed) {
  if (lock_ != FolderLock::Alone) {
    return true;
  }
  for (const std::string& name : platform::removeLeftovers(folder_.get(), written)) {
    removed.push_back((dir_ / name).string());
  }
  // Others may write beside this one from now on, but not take what it leaves for a leftover.
  shareFolderLock(folder_.get());
  return true;
}

bool Write::stop(WriteResult::Stop stop, std::size_t file, int error) {
  result_.stop = stop;
  result_.file = file;
  result_.error = error;
  discardTemporaries(0);
  return false;
}

bool Write::writeTemporaries() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::string name;
    int error = 0;
    UniqueFd out = createExclusive(folder_.get(), "." + files_[i].name + ".new-", name, error);
    if (!out) {
      return stop(WriteResult::Stop::Create, i, error);
    }
    temporaries_.push_back(name);
    if (existed_[i]) {
      if (const int kept = keepOwnerAndMode(out.get(), olds_[i]); kept != 0) {
        return stop(WriteResult::Stop::Owner, i, kept);
      }
    }
    if (const int written = writeWhole(out, files_[i].bytes); written != 0) {
      return stop(WriteResult::Stop::Write, i, written);
    }
  }
  return true;
}

// A file replaced before the last rename gets a second name first, so that it can be put back
// when a later rename fails.
bool Write::keepOldCopies() {
  for (std::size_t i = 0; i + 1 < files_.size(); ++i) {
    if (!existed_[i]) {
      continue;
    }
    const std::string prefix = "." + files_[i].name + ".old-";
    std::string name;
    int error = underFreshName(prefix, name, [&](const std::string& fresh) {
      return systemCalls().linkat(folder_.get(), files_[i].name.c_str(), folder_.get(),
                                  fresh.c_str(), 0) == 0
                 ? 0
                 : errno;
    });
    if (error != 0 && error != EEXIST) {
      // A file system without hard links (a FAT memory stick) gets a copy of the old bytes.
      error = copyExclusive(folder_.get(), files_[i].name, prefix, name);
    }
    if (error != 0) {
      discardOldCopies();
      return stop(WriteResult::Stop::OldCopy, i, error);
    }
    backups_[i] = name;
  }
  return true;
}

bool Write::rename() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    int error = 0;
    struct stat now {};
    const EntryKind kind = kindAt(folder_.get(), files_[i].name, error, now);
    if (kind == EntryKind::Link) {
      error = ELOOP;  // made a link since the check: still never replaced
    } else if (kept(kind, now.st_size)) {
      error = EEXIST;  // written since the check: still never replaced
    } else if (systemCalls().renameat(folder_.get(), temporaries_[i].c_str(), folder_.get(),
                                      files_[i].name.c_str()) == 0) {
      continue;
    } else {
      error = errno;
    }
    result_.stop = WriteResult::Stop::Rename;
    result_.file = i;
    result_.error = error;
    discardTemporaries(i);
    rollBack(i);
    discardOldCopies();
    return false;
  }
  discardOldCopies();
  return true;
}

// Puts back, newest first, what the renames before `failed` replaced.
void Write::rollBack(std::size_t failed) {
  for (std::size_t j = failed; j-- > 0;) {
    PutBack back{j, !backups_[j].empty(), backups_[j], 0};
    const char* name = files_[j].name.c_str();
    if (back.backedUp) {
      if (systemCalls().renameat(folder_.get(), backups_[j].c_str(), folder_.get(), name) != 0) {
        back.error = errno;
      }
      backups_[j].clear();
    } else if (::unlinkat(folder_.get(), name, 0) != 0) {
      back.error = errno;
    }
    result_.restored = result_.restored && back.error == 0;
    result_.putBack.push_back(std::move(back));
  }
}

// The renames are safe on disk only once the folder itself is.
bool Write::flush() {
  if (systemCalls().fsync(folder_.get()) == 0) {
    return true;
  }
  result_.stop = WriteResult::Stop::Flush;
  result_.error = errno;
  return false;
}

void Write::discardTemporaries(std::size_t from) {
  for (std::size_t i = from; i < temporaries_.size(); ++i) {
    if (::unlinkat(folder_.get(), temporaries_[i].c_str(), 0) != 0 && errno != ENOENT) {
      result_.temporariesLeft.push_back({temporaries_[i], errno});
    }
  }
}

void Write::discardOldCopies() {
  for (const std::string& backup : backups_) {
    if (!backup.empty() && ::unlinkat(folder_.get(), backup.c_str(), 0) != 0) {
      result_.oldCopiesLeft.push_back({backup, errno});
    }
  }
}

// What a failed rename left of each file: put back, removed again, or as it is now.
void putBackLines(const fs::path& dir, const std::vector<OutputFile>& files, const Write& write,
                  std::vector<std::string>& report) {
  const WriteResult& result = write.result();
  auto path = [&dir](const std::string& name) { return escapeControls((dir / name).string()); };
  for (const PutBack& back : result.putBack) {
    const std::string name = path(files[back.file].name);
    const std::string size = std::to_string(files[back.file].bytes.size());
    if (back.error == 0) {
      report.push_back(
          name + (back.backedUp ? " was put back as it was" : " was new and is removed again"));
    } else if (back.backedUp) {
      report.push_back(name + " is the new file (" + size + " bytes) and could not be put back: " +
                       errorText(back.error) + "; the old one is kept as " + path(back.backup));
    } else {
      report.push_back(name + " is the new file (" + size +
                       " bytes) and could not be removed again: " + errorText(back.error));
    }
  }
  for (std::size_t j = result.file; j < files.size(); ++j) {
    report.push_back(path(files[j].name) +
                     (write.existed(j) ? " is the old file, unchanged" : " was not written"));
  }
}

// The report of a write that stopped: what went wrong and the state the folder is left in.
std::vector<std::string> reportOf(const fs::path& dir, const std::vector<OutputFile>& files,
                                  const Write& write) {
  const WriteResult& result = write.result();
  const std::string folderName = escapeControls(dir.string());
  auto path = [&dir](const std::string& name) { return escapeControls((dir / name).string()); };
  const std::string unchanged = "nothing written; " + folderName + " is as it was";
  std::vector<std::string> report;
  auto temporariesLeft = [&] {
    for (const Unremoved& left : result.temporariesLeft) {
      report.push_back(path(left.name) +
                       ": could not remove this temporary file: " + errorText(left.error));
    }
  };
  auto oldCopiesLeft = [&] {
    for (const Unremoved& left : result.oldCopiesLeft) {
      report.push_back(path(left.name) +
                       ": could not remove this copy of the old file: " + errorText(left.error));
    }
  };
  const std::string file = result.file < files.size() ? path(files[result.file].name) : "";
  const std::string error = errorText(result.error);
  using Stop = WriteResult::Stop;
  switch (result.stop) {
    case Stop::None:
      break;
    case Stop::Folder:
      return {result.folderError, "nothing written"};
    case Stop::Check:
      report = result.inTheWay;
      report.push_back(unchanged);
      break;
    case Stop::Create:
    case Stop::Owner:
    case Stop::Write:
    case Stop::OldCopy:
      if (result.stop == Stop::OldCopy) {
        oldCopiesLeft();
      }
      report.push_back(file +
                       (result.stop == Stop::Create ? ": cannot create a temporary file beside it: "
                        : result.stop == Stop::Owner
                            ? ": cannot give the new file the owner and mode of the old: "
                        : result.stop == Stop::Write
                            ? ": cannot be written: "
                            : ": cannot keep the old file to put back if a later step "
                              "fails: ") +
                       error);
      temporariesLeft();
      report.push_back(unchanged);
      break;
    case Stop::Rename:
      report.push_back(file + ": cannot be replaced: " + error);
      temporariesLeft();
      oldCopiesLeft();
      putBackLines(dir, files, write, report);
      report.push_back(result.restored ? unchanged
                                       : folderName + " is left partly written, as told above");
      break;
    case Stop::Flush:
      oldCopiesLeft();
      report.push_back(folderName +
                       ": the new files are in place, but the folder could not be flushed to "
                       "disk: " +
                       error);
      break;
  }
  return report;
}

}  // namespace

WriteOutcome writeFilesSafely(const fs::path& dir, const std::vector<OutputFile>& files,
                              const WrittenNames& written, bool mayReplace, bool mayReplaceEmpty) {
  WriteOutcome outcome;
  Write write(dir, files, mayReplace, mayReplaceEmpty);
  const bool done = write.openFolder() && write.check() &&
                    write.removeLeftovers(written, outcome.removed) && write.writeTemporaries() &&
                    write.keepOldCopies() && write.rename() && write.flush();
  const WriteResult::Stop stop = write.result().stop;
  // A folder made for the write goes again unless something was left in it.
  if (!done && stop != WriteResult::Stop::Flush && write.result().restored) {
    write.removeMadeFolders();
  }
  outcome.written = done;
  if (!done) {
    outcome.report = reportOf(dir, files, write);
    outcome.onlyExisting = stop == WriteResult::Stop::Check &&
                           write.result().existing == write.result().inTheWay.size();
  }
  return outcome;
}

std::vector<std::string> findLeftovers(const fs::path& dir, const WrittenNames& written) {
  const UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder || lockFolderAlone(folder.get()) == FolderLock::Busy) {
    return {};  // a write is at work there: what it has made is no leftover
  }
  return temporariesIn(folder.get(), written);
}

Removal removeRegularFile(const fs::path& dir, const std::string& name, const WrittenNames& written,
                          std::string& error, std::vector<std::string>& removedLeftovers) {
  const UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    error = errorText(errno);
    return Removal::Refused;
  }
  if (lockFolderForWriting(folder.get()) == FolderLock::Alone) {
    for (const std::string& leftover : removeLeftovers(folder.get(), written)) {
      removedLeftovers.push_back((dir / leftover).string());
    }
  }
  int lookError = 0;
  struct stat info {};
  switch (kindAt(folder.get(), name, lookError, info)) {
    case EntryKind::Missing:
      return Removal::Absent;
    case EntryKind::Link:
      error = "is a symbolic link; it is not removed";
      return Removal::Refused;
    case EntryKind::Other:
      error = "is not a regular file; it is not removed";
      return Removal::Refused;
    case EntryKind::Unknown:
      error = errorText(lookError);
      return Removal::Refused;
    case EntryKind::Regular:
      break;
  }
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
    error = errorText(errno);
    return Removal::Refused;
  }
  ::fsync(folder.get());
  return Removal::Removed;
}

}  // namespace platform
