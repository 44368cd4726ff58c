/*
 * Turns what the platform's probe reports about a reading folder's three files into one Folder,
 * then into sentences on what start-up or a mark will do with each. readFolder comes first: it
 * probes the files in a single call, and the functions that judge a file work from the stored
 * probes. startupStop decides whether a file ends the start-up; firstStartupStop, emptyMarkerNote
 * and markRefusal build on its answer. folderBarrierText stands apart, taking a bare path and
 * asking the platform itself.
 */
#include "tolvenar_data/folder.h"

#include <cstdio>

#include "platform/platform_error.h"
#include "tolvenar_data/files.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

using Kind = platform::FileProbe::Kind;

FolderFile readFile(const char* name, platform::FileProbe probe) {
  FolderFile file;
  file.name = name;
  file.probe = std::move(probe);
  // Refers to the stored probe, since the parameter has been moved from by now.
  const platform::FileProbe& found = file.probe;
  // bytes stays unset here, also for a missing file that tolvenar can create without trouble. An
  // empty file that exists gets an empty string instead, and emptyMarkerNote depends on that
  // difference.
  if (found.refusal != 0 || found.creates || found.readRefusal != 0) {
    return file;
  }
  // A file of exactly kMaxFileSize bytes still passes.
  if (found.length > static_cast<std::int64_t>(kMaxFileSize)) {
    file.unreadable = "too large (" + std::to_string(found.length) + " bytes)";
    return file;
  }
  file.bytes = found.bytes;
  return file;
}

// refusalReason deals with None and Regular before it asks, so the closing text is a fallback.
// With no default label, the compiler can warn about a Kind added later.
const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Folder:
      return "a folder";
    case Kind::Fifo:
      return "a FIFO";
    case Kind::Socket:
      return "a socket";
    case Kind::Device:
      return "a device";
    case Kind::Regular:
    case Kind::None:
      break;
  }
  return "a file";
}

std::string modeText(unsigned mode) {
  char text[8];
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100640
  // becomes "0640". That is four digits at most, which fit the buffer with the closing null.
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// What tolvenar does when start-up fails with `code`.
std::string ending(int code) {
  return code == platform::kWriteProtected
             ? "tolvenar shows its write-protect advice at start-up and ends"
             : "tolvenar stops at start-up with error " + std::to_string(code);
}

bool isMarker(const FolderFile& file) {
  // Compares tolvenar's own name, not the spelling on disk, so a file found as MARKER counts too.
  return file.name == kMarkerFileName;
}

// Why an entry that is there is refused at opening, and what to do about it.
std::string refusalReason(const Folder& folder, const FolderFile& file) {
  const platform::FileProbe& probe = file.probe;
  const std::string path = folder.path(file);
  const std::string removal = isMarker(file)
                                  ? "remove it; tolvenar makes a new marker at the first mark"
                                  : "put the data file itself in its place";
  // The None cases must come before the test for a regular file, which would otherwise report a
  // dangling link as a link to "a file, not a regular file".
  if (probe.link && probe.kind == Kind::None) {
    return "is a symbolic link that leads to no file (its target is missing, or links lead in "
           "a circle): " +
           ending(probe.refusal) + "; " + removal;
  }
  if (probe.kind == Kind::None && !probe.link) {
    // Its kind is unknown: the entry could not be looked at.
    return "cannot be looked at: " + ending(probe.refusal);
  }
  if (probe.kind != Kind::Regular) {
    return std::string(probe.link ? "is a symbolic link to " : "is ") + kindName(probe.kind) +
           ", not a regular file: " + ending(probe.refusal) + "; " + removal;
  }
  // Only a regular file, or a link to one, gets this far. The text opens with a bracket because
  // startupStop puts the path in front of it.
  if (probe.refusal == platform::kAccessDenied) {
    const std::string owner = platform::userName(probe.owner);
    return "(owner " + owner + ", mode " + modeText(probe.mode) +
           ") may not be opened for reading and writing by you, and tolvenar opens its data "
           "files so: " +
           ending(probe.refusal) + "; " +
           (probe.ownedByUser ? "make it readable and writable: chmod u+rw " + path
                              : "it belongs to " + owner +
                                    ": have it made yours (chown, as root) or put a copy of your "
                                    "own in its place");
  }
  return "cannot be opened: " + ending(probe.refusal);
}

}  // namespace

std::optional<std::string> folderBarrierText(const fs::path& dir) {
  // The barrier is either dir itself or another folder on the way to it. In the second case the
  // text names both: "you may not search /a: it belongs to X, mode 0700, so /a/b cannot be
  // reached".
  const std::optional<platform::FolderBarrier> barrier = platform::folderBarrier(dir.string());
  if (!barrier) {
    return std::nullopt;
  }
  const std::string owner = platform::userName(barrier->owner);
  return "you may not " + std::string(barrier->isFolderItself ? "enter " : "search ") +
         shown(barrier->path) + ": it belongs to " + owner + ", mode " + modeText(barrier->mode) +
         (barrier->isFolderItself ? "" : ", so " + shown(dir) + " cannot be reached") +
         "; use a reading folder of your own, or ask " + owner + " to let you in";
}

std::string Folder::path(const FolderFile& file) const {
  // The entry is the spelling found on disk; where the probe has none, tolvenar's own name stands
  // in.
  return shown(dir / (file.probe.entry.empty() ? file.name : file.probe.entry));
}

Folder readFolder(const fs::path& dir) {
  Folder folder;
  folder.dir = dir;
  // One listing of the folder for the three: a home folder used as the reading folder may hold
  // a great many entries.
  std::vector<platform::FileProbe> probes = platform::probeRecordFiles(
      dir.string(), {kDayFileName, kReadingFileName, kMarkerFileName}, kMaxFileSize);
  // Probes are matched by position with the names in the call above, so the two orders must change
  // together.
  folder.days = readFile(kDayFileName, std::move(probes[0]));
  folder.readings = readFile(kReadingFileName, std::move(probes[1]));
  folder.marker = readFile(kMarkerFileName, std::move(probes[2]));
  return folder;
}

std::vector<std::string> lookupNotes(const Folder& folder, const FolderFile& file) {
  const platform::FileProbe& probe = file.probe;
  std::string passed;
  for (const std::string& name : probe.sameNames) {
    // sameNames can include the entry tolvenar takes, which is not one it passes over.
    if (name != probe.entry) {
      passed += (passed.empty() ? "" : ", ") + shown(folder.dir / name);
    }
  }
  std::string note;
  // With Marker and MARKER there, the entry is MARKER and passed holds Marker, so both parts are
  // written. With the exact name alone neither branch applies and the result is empty. A non-empty
  // passed means that one of them has started the note.
  if (!probe.entry.empty() && probe.entry != file.name) {
    note =
        "tolvenar reads " + folder.path(file) + " (it finds its files regardless of letter case)";
  } else if (!passed.empty()) {
    note = "tolvenar reads " + folder.path(file);
  }
  if (!passed.empty()) {
    note += "; it passes over " + passed + " (of names that differ only in letter case it takes " +
            file.name + " itself, else the first in byte order)";
  }
  if (note.empty()) {
    return {};
  }
  return {file.name + ": " + note};
}

std::optional<StartupStop> startupStop(const Folder& folder, const FolderFile& file) {
  const platform::FileProbe& probe = file.probe;
  const std::string folderName = shown(folder.dir);
  // Has to precede the general refusal below, whose wording is for an entry that is there.
  if (probe.creates && probe.refusal != 0) {
    const std::string why = probe.refusal == platform::kWriteProtected
                                ? folderName + " is on a write-protected medium"
                            : probe.refusal == platform::kPathNotFound
                                ? "the folder " + folderName + " has been removed"
                                : "you may not create files in " + folderName;
    return StartupStop{probe.refusal, file.name,
                       std::string("not there, and tolvenar creates it at start-up") +
                           (isMarker(file) ? " (to read it, and removes it again)" : "") +
                           ", but " + why + ": " + ending(probe.refusal)};
  }
  if (probe.refusal != 0) {
    return StartupStop{probe.refusal, file.name,
                       folder.path(file) + " " + refusalReason(folder, file)};
  }
  if (probe.readRefusal != 0) {
    return StartupStop{probe.readRefusal, file.name,
                       folder.path(file) + " cannot be read: " + ending(probe.readRefusal)};
  }
  // Counts only for an empty marker that is a plain file: tolvenar leaves a link or a file with a
  // second name in place, so a refused removal does not matter there.
  if (isMarker(file) && !probe.creates && probe.length == 0 && probe.plainFile &&
      probe.removalRefusal != 0) {
    return StartupStop{
        probe.removalRefusal, file.name,
        std::string("empty, and tolvenar removes an empty marker at start-up, but ") +
            (probe.removalRefusal == platform::kWriteProtected
                 ? folderName + " is on a write-protected medium"
                 : "you may not remove it from " + folderName) +
            ": " + ending(probe.removalRefusal)};
  }
  return std::nullopt;
}

std::optional<StartupStop> firstStartupStop(const Folder& folder) {
  // Pointers keep the list from copying each file's bytes.
  for (const FolderFile* file : {&folder.days, &folder.readings, &folder.marker}) {
    if (std::optional<StartupStop> stop = startupStop(folder, *file)) {
      return stop;
    }
  }
  return std::nullopt;
}

std::optional<std::string> emptyMarkerNote(const Folder& folder) {
  const FolderFile& marker = folder.marker;
  // An empty marker that cannot be removed already has its stop from startupStop, so promising its
  // removal here would contradict that.
  if (!marker.bytes || !marker.bytes->empty() || marker.probe.length != 0 ||
      startupStop(folder, marker)) {
    return std::nullopt;
  }
  return marker.probe.plainFile
             ? "is empty: tolvenar removes it at start-up and starts at plan day 1"
             : "is empty, but not a plain file (a symbolic link, or a file with another name): "
               "tolvenar leaves it at start-up and starts at plan day 1";
}

std::optional<std::string> markRefusal(const Folder& folder) {
  const FolderFile& marker = folder.marker;
  const platform::FileProbe& probe = marker.probe;
  if (!marker.bytes || probe.writeRefusal == 0 || startupStop(folder, marker)) {
    return std::nullopt;
  }
  // Tested before the link, so a link on a write-protected medium is put down to the medium. What
  // passes both tests is reported as a hard link; a further cause of writeRefusal would need its
  // own branch.
  if (probe.writeRefusal == platform::kWriteProtected) {
    return "is on a write-protected medium: tolvenar reads it, but marking a reading gives its "
           "write-protect advice";
  }
  if (probe.link) {
    return "is a symbolic link: tolvenar reads it, but refuses to mark a reading";
  }
  return "has another name as well (a hard link): tolvenar reads it, but refuses to mark a "
         "reading";
}

}  // namespace datatool
