// A reading folder's three files as tolvenar finds and opens them, by the program's own lookup
// and opening, and what tolvenar will do with each at start-up: the one place where the tool's
// commands learn which file the program takes and whether the program can use it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/record_probe.h"

namespace datatool {

// One data file as tolvenar finds and opens it.
struct FolderFile {
  std::string name;  // tolvenar's own name for it: "splift.pas", "readings", "marker"
  platform::FileProbe probe;
  // The bytes tolvenar reads; nothing when it finds no file (it creates it empty) or cannot
  // open it.
  std::optional<std::string> bytes;
  // Set when the tool cannot read the file although tolvenar opens it (too large for the tool,
  // a read error); the tool then has nothing to tell from it.
  std::string unreadable;
};

struct Folder {
  std::filesystem::path dir;
  FolderFile days;
  FolderFile readings;
  FolderFile marker;

  // The path of the file tolvenar takes, as the tool prints it.
  std::string path(const FolderFile& file) const;
};

// Why the user may not look into `dir` at all, with what to do ("you may not enter DIR: it
// belongs to X, mode 0700; ..."); nothing when the way in is open.
std::optional<std::string> folderBarrierText(const std::filesystem::path& dir);

// Looks the three files up and opens them as tolvenar does; nothing is created, written or
// removed.
Folder readFolder(const std::filesystem::path& dir);

// How tolvenar finds the file when that is not its own name alone: another spelling, and the
// names it passes over. Each line begins with the file's own name.
std::vector<std::string> lookupNotes(const Folder& folder, const FolderFile& file);

// Why tolvenar ends at start-up over this file and what to do about it (refused at opening, or
// it cannot create or remove the file there); nothing when it starts.
struct StartupStop {
  int code = 0;      // 70: the write-protect advice; any other: the error report
  std::string file;  // tolvenar's name for the file
  std::string text;  // why, and what to do
  std::string line() const { return file + ": " + text; }
};
std::optional<StartupStop> startupStop(const Folder& folder, const FolderFile& file);
// The first file, in the order tolvenar opens them, that ends the start-up.
std::optional<StartupStop> firstStartupStop(const Folder& folder);

// What start-up does with an empty marker ("is empty: tolvenar removes it at start-up"), for a
// marker that is there and empty.
std::optional<std::string> emptyMarkerNote(const Folder& folder);
// Why tolvenar refuses to mark a reading ("is a symbolic link: ..."), when it does.
std::optional<std::string> markRefusal(const Folder& folder);

}  // namespace datatool
