/*
 * Binds the platform's file routines to this tool: each wrapper passes its arguments on and adds
 * the size limit or the names the tool writes. Writing, finding leftovers and removing all take
 * their names from one set, so they agree on which temporary files are the tool's own.
 */
#include "tolvenar_data/files.h"

#include "platform/program_output.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

// Every file the tool writes, whose temporary files are its own.
const platform::WrittenNames& writtenNames() {
  // A new output file needs its name here too, or findLeftovers would not look for its temporary
  // files.
  static const platform::WrittenNames names = {kDayFileName, kReadingFileName, kMarkerFileName,
                                               kDaySourceName, kReadingSourceName};
  return names;
}

}  // namespace

std::string shown(const fs::path& path) {
  return platform::escapeControls(path.string());
}

FileRead readWholeFile(const fs::path& path) {
  return platform::readWholeFile(path, kMaxFileSize);
}

WriteOutcome writeFilesSafely(const fs::path& dir, const std::vector<OutputFile>& files,
                              bool mayReplace, bool mayReplaceEmpty) {
  return platform::writeFilesSafely(dir, files, writtenNames(), mayReplace, mayReplaceEmpty);
}

std::vector<std::string> findLeftovers(const fs::path& dir) {
  return platform::findLeftovers(dir, writtenNames());
}

Removal removeRegularFile(const fs::path& dir, const std::string& name, std::string& error,
                          std::vector<std::string>& removedLeftovers) {
  return platform::removeRegularFile(dir, name, writtenNames(), error, removedLeftovers);
}

}  // namespace datatool
