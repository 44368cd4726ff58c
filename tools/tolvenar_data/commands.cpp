#include "tolvenar_data/commands.h"

#include "platform/cp437.h"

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

}  // namespace datatool
