// init: a reading folder set up with the sample data.
#include <ostream>

#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

int runInit(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  const auto plan = command.options.find("--plan");
  // Without --plan the whole plan is used. A wrong value ends the command before a file is read or
  // written.
  const std::string planName = plan == command.options.end() ? "whole" : plan->second;
  if (planName != "whole" && planName != "side-by-side") {
    return usageError("--plan takes whole or side-by-side, not '" + planName + "'", "init",
                      context.err);
  }
  const fs::path sample = context.environment.sampleData;
  const fs::path sources[] = {
      sample / kDayFileName,
      planName == "whole" ? sample / kReadingFileName : sample / "side-by-side" / kReadingFileName,
  };
  std::vector<OutputFile> outputs;
  // Both sources are read into memory before the first write, so a missing or unreadable one
  // leaves the reader's folder untouched.
  for (const fs::path& source : sources) {
    FileRead read = readWholeFile(source);
    if (!read.exists || !read.error.empty()) {
      context.err << "tolvenar-data: the sample data is not there: " << shown(source) << ": "
                  << (read.exists ? read.error : "not found")
                  << "\ntolvenar-data: nothing written\n";
      return kExitProblems;
    }
    // Only the last part of the path is kept, so side-by-side/readings is written as plain
    // readings, just like the other plan's file.
    outputs.push_back({source.filename().string(), std::move(read.bytes)});
  }
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link at dir counts as present and goes to
  // requireDirectory. A folder that does not exist yet skips the check and is left to
  // writeFilesSafely.
  if (fs::exists(fs::symlink_status(dir, ec)) && !requireDirectory(dir, context.err)) {
    return kExitProblems;
  }
  // Empty files are what the program leaves in a folder without data: no reader's work.
  const WriteOutcome outcome = writeFilesSafely(dir, outputs, command.has("--force"), true);
  if (!outcome.written) {
    printReport(outcome, context.err);
    // The hint appears only when existing files were the sole obstacle; against a link or a full
    // disk --force would not help.
    if (outcome.onlyExisting) {
      context.err << "tolvenar-data: --force replaces splift.pas and readings (never marker)\n";
    }
    return kExitProblems;
  }
  printRemoved(outcome.removed, context.out);
  for (const OutputFile& file : outputs) {
    context.out << "wrote " << shown(dir / file.name) << " (" << file.bytes.size() << " bytes)\n";
  }
  // shellWord quotes the name where needed, so that the line can be pasted: a folder called "with
  // blank" is printed as 'with blank'.
  context.out << (planName == "whole"
                      ? "plan: the whole Bible in a year\n"
                      : "plan: two readings a day, the Old Testament and the Psalms with the New "
                        "Testament\n")
              << "next: cd " << shellWord(dir.string()) << " && tolvenar\n";
  return kExitOk;
}

}  // namespace datatool
