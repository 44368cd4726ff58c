#include "tolvenar_data/commands.h"

#include <cstdio>

#include "data/data_files.h"
#include "platform/cp437.h"
#include "platform/program_output.h"
#include "tolvenar_data/cp437.h"
#include "tolvenar_data/folder.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

EscapedLines::int_type EscapedLines::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  if (traits_type::to_char_type(ch) == '\n') {
    target_ << platform::escapeControls(line_) << '\n';
    line_.clear();
  } else {
    line_ += traits_type::to_char_type(ch);
  }
  return ch;
}

int EscapedLines::sync() {
  if (!line_.empty()) {
    target_ << platform::escapeControls(line_);
    line_.clear();
  }
  target_.flush();
  return 0;
}

AsciiText::int_type AsciiText::overflow(int_type ch) {
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    pending_ += traits_type::to_char_type(ch);
    pass(false);
  }
  return traits_type::not_eof(ch);
}

std::streamsize AsciiText::xsputn(const char* data, std::streamsize size) {
  pending_.append(data, static_cast<std::size_t>(size));
  pass(false);
  return size;
}

int AsciiText::sync() {
  pass(true);
  target_.flush();
  return 0;
}

// Writes what is pending, up to a sequence that may still be made whole unless `all`.
void AsciiText::pass(bool all) {
  std::string out;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const auto lead = static_cast<unsigned char>(pending_[at]);
    if (lead < 0x80) {
      out += pending_[at++];
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + length > pending_.size() && !all) {
      break;
    }
    const std::string_view sequence = std::string_view(pending_).substr(at, length);
    const DecodedLine decoded = decodeUtf8(sequence);
    const std::optional<std::uint8_t> code = decoded.badColumn == 0 && decoded.chars.size() == 1
                                                 ? toCp437(decoded.chars[0])
                                                 : std::nullopt;
    if (code) {
      out += platform::cp437TextAscii(std::string(1, static_cast<char>(*code)));
      at += length;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", lead);
    out += escaped;
    ++at;  // byte by byte: what follows may be a sequence of its own
  }
  pending_.erase(0, at);
  target_ << out;
}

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

void printReport(const WriteOutcome& outcome, std::ostream& err) {
  for (const std::string& path : outcome.removed) {
    err << "tolvenar-data: removed " << shown(path) << ", left over from an interrupted write\n";
  }
  for (const std::string& line : outcome.report) {
    err << "tolvenar-data: " << line << '\n';
  }
}

bool requireDirectory(const fs::path& dir, std::ostream& err) {
  if (const std::optional<std::string> barrier = folderBarrierText(dir)) {
    err << "tolvenar-data: " << *barrier << '\n';
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "tolvenar-data: " << shown(dir) << ": not a folder\n";
    return false;
  }
  return true;
}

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

std::optional<std::string> notSetUp(const fs::path& dir, const DataFiles& files, bool days,
                                    std::string_view consequence) {
  std::vector<std::string> missing;
  std::vector<std::string> empty;
  for (const auto& [name, bytes] :
       {std::pair{kDayFileName, &files.days}, std::pair{kReadingFileName, &files.readings}}) {
    if (name == kDayFileName && !days) {
      continue;
    }
    if (!*bytes) {
      missing.emplace_back(name);
    } else if ((*bytes)->empty()) {
      empty.emplace_back(name);
    }
  }
  if (missing.empty() && empty.empty()) {
    return std::nullopt;
  }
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

int planLength(const std::string& readings) {
  const auto whole = static_cast<int>(readings.size() / kReadingRecordLength);
  return whole < kRecordCount ? whole : kRecordCount;
}

std::optional<std::string> readingOf(const std::optional<std::string>& readings, int planDay) {
  const std::string record = recordOf(readings, planDay, kReadingRecordLength);
  if (isAbsentField(record)) {
    return std::nullopt;
  }
  return platform::cp437TextUtf8(data::trimReadingRef(record));
}

}  // namespace datatool
