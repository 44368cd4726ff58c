#include "tolvenar_data/commands.h"

#include "platform/program_output.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

std::string shown(const fs::path& path) {
  return platform::escapeControls(path.string());
}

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

int usageError(const std::string& message, const std::string& command, std::ostream& err) {
  err << "tolvenar-data: " << message << '\n'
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
    err << "tolvenar-data: removed " << path << ", left over from an interrupted write\n";
  }
  for (const std::string& line : outcome.report) {
    err << "tolvenar-data: " << line << '\n';
  }
}

bool requireDirectory(const fs::path& dir, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "tolvenar-data: " << dir.string() << ": not a folder\n";
    return false;
  }
  return true;
}

bool readInput(const fs::path& path, std::optional<std::string>& bytes, std::ostream& err) {
  FileRead read = readWholeFile(path);
  if (!read.error.empty()) {
    err << "tolvenar-data: " << path.string() << ": " << read.error << '\n';
    return false;
  }
  if (read.exists) {
    bytes = std::move(read.bytes);
  }
  return true;
}

bool readDataFiles(const fs::path& dir, DataFiles& files, std::ostream& err) {
  return readInput(dir / kDayFileName, files.days, err) &&
         readInput(dir / kReadingFileName, files.readings, err) &&
         readInput(dir / kMarkerFileName, files.marker, err);
}

}  // namespace datatool
