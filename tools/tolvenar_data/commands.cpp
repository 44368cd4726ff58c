/*
 * Holds what the commands share: reading a reader's folder, reporting on it, and turning stored
 * bytes into printable text. The functions that read or require something return false once they
 * have written the reason to err, so a caller only has to stop. readDataFiles builds on
 * readFolderFiles, and its result is what notSetUp examines. Nothing here changes a folder; the
 * functions on leftovers only tell of them.
 */
#include "tolvenar_data/commands.h"

#include "data/data_files.h"
#include "platform/cp437.h"
#include "platform/program_output.h"
#include "tolvenar_data/folder.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

// Escapes the message itself, so callers can put raw arguments into it. An empty command points to
// the general help. Returns kExitUsage so that a caller can return the call directly.
int usageError(const std::string& message, const std::string& command, std::ostream& err) {
  err << "tolvenar-data: " << platform::escapeControls(message) << '\n'
      << "Try 'tolvenar-data " << (command.empty() ? "" : command + " ") << "--help'.\n";
  return kExitUsage;
}

void printRemoved(const std::vector<std::string>& paths, std::ostream& out) {
  for (const std::string& path : paths) {
    out << "removed " << shown(path) << ", left over from an interrupted write\n";
  }
}

void printLeftovers(const fs::path& dir, std::ostream& out) {
  for (const std::string& name : findLeftovers(dir)) {
    out << shown(dir / name)
        << ": left over from an interrupted write; the next init, mark, build or dump here "
           "removes it\n";
  }
}

// Removals come before the report. The report's lines are printed as they are, so names in them
// must already be escaped when they are added.
void printReport(const WriteOutcome& outcome, std::ostream& err) {
  for (const std::string& path : outcome.removed) {
    err << "tolvenar-data: removed " << shown(path) << ", left over from an interrupted write\n";
  }
  for (const std::string& line : outcome.report) {
    err << "tolvenar-data: " << line << '\n';
  }
}

bool requireDirectory(const fs::path& dir, std::ostream& err) {
  // Asked first because its text gives a more exact reason than "not a folder".
  if (const std::optional<std::string> barrier = folderBarrierText(dir)) {
    err << "tolvenar-data: " << *barrier << '\n';
    return false;
  }
  std::error_code ec;
  // The error_code overload does not throw; a missing path or a failed lookup gives false and ends
  // in the same message.
  if (!fs::is_directory(dir, ec)) {
    err << "tolvenar-data: " << shown(dir) << ": not a folder\n";
    return false;
  }
  return true;
}

// A missing file is no error: the result is true and bytes is left untouched, so pass it in empty
// to tell missing from read.
bool readInput(const fs::path& path, std::optional<std::string>& bytes, std::ostream& err) {
  FileRead read = readWholeFile(path);
  if (!read.error.empty()) {
    err << "tolvenar-data: " << shown(path) << ": " << read.error << '\n';
    return false;
  }
  if (read.exists) {
    bytes = std::move(read.bytes);
  }
  return true;
}

// Stops at the first unreadable file, in the order days, readings, marker, so at most one fault is
// printed. folder is filled even when the result is false.
bool readFolderFiles(const fs::path& dir, Folder& folder, std::ostream& err) {
  folder = readFolder(dir);
  for (const FolderFile* file : {&folder.days, &folder.readings, &folder.marker}) {
    if (!file->unreadable.empty()) {
      err << "tolvenar-data: " << folder.path(*file) << ": " << file->unreadable << '\n';
      return false;
    }
  }
  return true;
}

// files is assigned only on success; after a false result it still holds what the caller had.
bool readDataFiles(const fs::path& dir, DataFiles& files, std::ostream& err) {
  Folder folder;
  if (!readFolderFiles(dir, folder, err)) {
    return false;
  }
  if (const std::optional<StartupStop> stop = firstStartupStop(folder)) {
    err << "tolvenar-data: " << stop->line() << '\n';
    return false;
  }
  files = dataFilesOf(folder);
  return true;
}

// Gives nothing when the files are there and not empty; days says whether the day file counts too.
// consequence is joined on without a space, so it has to bring its own punctuation.
std::optional<std::string> notSetUp(const fs::path& dir, const DataFiles& files, bool days,
                                    std::string_view consequence) {
  std::vector<std::string> missing;
  std::vector<std::string> empty;
  for (const auto& [name, bytes] :
       {std::pair{kDayFileName, &files.days}, std::pair{kReadingFileName, &files.readings}}) {
    if (name == kDayFileName && !days) {
      continue;
    }
    // bytes points to an optional: no value means a missing file, an empty string a file of no
    // bytes.
    if (!*bytes) {
      missing.emplace_back(name);
    } else if ((*bytes)->empty()) {
      empty.emplace_back(name);
    }
  }
  if (missing.empty() && empty.empty()) {
    return std::nullopt;
  }
  // Two names are the most there can be, one for each file in the loop above.
  auto listed = [](const std::vector<std::string>& names, const char* what) {
    return names.empty()       ? std::string()
           : names.size() == 1 ? names[0] + " is " + what
                               : names[0] + " and " + names[1] + " are " + what;
  };
  // The current folder by its name too: the reader may not be where they think.
  std::error_code ec;
  const fs::path current = dir == "." ? fs::current_path(ec) : fs::path();
  const std::string folder = dir != "." ? shown(dir)
                             : ec       ? std::string("the current folder")
                                        : "the current folder (" + shown(current) + ")";
  return folder + " is not set up for reading: " + listed(missing, "missing") +
         (!missing.empty() && !empty.empty() ? ", " : "") + listed(empty, "empty") +
         std::string(consequence) + "; tolvenar-data init " + shellWord(dir.string()) +
         " sets it up";
}

// Gives the name as one word to paste into a shell: plain names unchanged, it's as 'it'\''s', and
// an empty name as ''.
std::string shellWord(const std::string& name) {
  // cd would take a name beginning with '-' for an option ("-" alone for the last folder).
  const std::string text = name.starts_with('-') ? "./" + name : name;
  // A '~' in front would be taken for a home folder.
  if (!text.empty() && !text.starts_with('~') &&
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                             "0123456789/._-+~") == std::string::npos) {
    return text;
  }
  if (platform::escapeControls(text) != text) {
    // Control bytes are written as escapes that the shell turns back into them.
    std::string quoted;
    // Quotes and backslashes are escaped before the control bytes; the other way round, the
    // backslashes of the new escapes would be doubled. A line break between a and b gives
    // $'a\x0ab', a form that shells such as bash read.
    for (char c : text) {
      quoted += c == '\'' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
    }
    return "$'" + platform::escapeControls(quoted) + "'";
  }
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Counts whole records only, up to the plan's length: 6010 bytes of 20-byte records give 300, and
// 8000 bytes give 366 rather than 400.
int planLength(const std::string& readings) {
  const auto whole = static_cast<int>(readings.size() / kReadingRecordLength);
  return whole < kRecordCount ? whole : kRecordCount;
}

std::optional<std::string> readingOf(const std::optional<std::string>& readings, int planDay) {
  const std::string record = recordOf(readings, planDay, kReadingRecordLength);
  if (isAbsentField(record)) {
    return std::nullopt;
  }
  // Trimmed while still in CP437, where each character is one byte; in UTF-8 it may take several.
  return platform::cp437TextUtf8(data::trimReadingRef(record));
}

}  // namespace datatool
