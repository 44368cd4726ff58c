#include "tolvenar_data/commands.h"

#include "data/data_files.h"
#include "platform/cp437.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

int usageError(const std::string& message, const std::string& command, std::ostream& err) {
  err << "tolvenar-data: " << message << '\n'
      << "Try 'tolvenar-data " << (command.empty() ? "" : command + " ") << "--help'.\n";
  return kExitUsage;
}

void printReport(const WriteOutcome& outcome, std::ostream& err) {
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

std::string shellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-+~") == std::string::npos) {
    return text;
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
