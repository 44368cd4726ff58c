#include "tolvenar_data/cli.h"

#include <filesystem>
#include <ostream>

#include "tolvenar_data/check.h"
#include "tolvenar_data/files.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

#ifndef TOLVENAR_DATA_VERSION
#define TOLVENAR_DATA_VERSION "unknown"
#endif

namespace datatool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMainHelp =
    "Usage: tolvenar-data COMMAND ARGUMENTS...\n"
    "Make and check the data files of tolvenar.\n"
    "\n"
    "Commands:\n"
    "  build SOURCE_DIR OUT_DIR  write splift.pas and readings from days.tsv and readings.tsv\n"
    "  dump DIR OUT_DIR          write days.tsv and readings.tsv back from splift.pas and "
    "readings\n"
    "  check DIR                 report what tolvenar would show wrongly or not at all\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help, or a command's help after the command\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 when all is well, 1 when the data has problems or a file cannot be\n"
    "read or written, 2 when the command line is wrong.\n";

constexpr const char* kBuildHelp =
    "Usage: tolvenar-data build SOURCE_DIR OUT_DIR\n"
    "Write OUT_DIR/splift.pas from SOURCE_DIR/days.tsv and OUT_DIR/readings from\n"
    "SOURCE_DIR/readings.tsv; a source that is not there is skipped, but one must be.\n"
    "\n"
    "Sources are UTF-8 text, one record a line, fields separated by tabs, after a header:\n"
    "  days.tsv:      day<TAB>highlight<TAB>heading<TAB>text\n"
    "  readings.tsv:  day<TAB>reading\n"
    "day is 1 to 366, each exactly once; highlight is yes, no or empty; a heading holds up\n"
    "to 40 characters (19 when highlighted), a text up to 160 and a reading up to 20, all\n"
    "in code page 437. Every text must break into four lines of at most 50 characters.\n"
    "Each problem is reported as FILE:LINE:COLUMN; nothing is written unless there are none.\n"
    "Files are replaced whole, never left half-written. OUT_DIR is created when missing.\n";

constexpr const char* kDumpHelp =
    "Usage: tolvenar-data dump DIR OUT_DIR\n"
    "Write OUT_DIR/days.tsv from DIR/splift.pas and OUT_DIR/readings.tsv from DIR/readings;\n"
    "a record file that is not there is skipped, but one must be. Building the written\n"
    "sources gives the same bytes again. A record that a source cannot hold exactly (an\n"
    "absent record, code 0 or a control code, text hidden after a highlight mark, an\n"
    "incomplete record) is reported, and then nothing is written.\n";

constexpr const char* kCheckHelp =
    "Usage: tolvenar-data check DIR\n"
    "Read DIR/splift.pas, DIR/readings and, when present, DIR/marker as tolvenar reads them,\n"
    "and report by record number: absent records and missing ones (the program would\n"
    "report missing data), texts with 50 positions without a blank, a fourth text line that\n"
    "runs past the frame, control codes that would act on the screen, heading text hidden\n"
    "after a highlight mark, a file length that is not a whole number of records, and a\n"
    "marker that the program never writes or that leads beyond the readings. The record\n"
    "counts are shown as well.\n"
    "Exit status 0 only when nothing is wrong.\n";

struct Command {
  std::string name;
  std::vector<std::string> operands;
  bool help = false;
};

void printProblems(const Problems& problems, std::ostream& stream) {
  for (const Problem& problem : problems) {
    stream << formatProblem(problem) << '\n';
  }
}

// Beyond this many lines the rest are summed up in one; a broken file says enough.
constexpr std::size_t kMaxProblemLines = 50;

// Problems and warnings together, in the order of the file.
void printInFileOrder(const Conversion& conversion, std::ostream& stream) {
  Problems said = conversion.problems;
  said.insert(said.end(), conversion.warnings.begin(), conversion.warnings.end());
  sortByPlace(said);
  for (std::size_t i = 0; i < said.size() && i < kMaxProblemLines; ++i) {
    stream << formatProblem(said[i]) << '\n';
  }
  if (said.size() > kMaxProblemLines) {
    stream << said.front().file << ": " << said.size() - kMaxProblemLines
           << " more not shown; fix the first ones first\n";
  }
}

// Reads the named file of `dir`; false when it exists but cannot be read.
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

bool requireDirectory(const std::string& dir, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "tolvenar-data: " << dir << ": not a directory\n";
    return false;
  }
  return true;
}

struct Job {
  const char* from;
  const char* to;
  Conversion (*convert)(std::string_view, std::string_view);
};

// build and dump alike: convert each input that exists, then write all outputs or none.
int convertFiles(const std::string& inDir, const std::string& outDir, const Job (&jobs)[2],
                 std::ostream& out, std::ostream& err) {
  if (!requireDirectory(inDir, err)) {
    return kExitProblems;
  }
  std::vector<std::pair<std::string, std::string>> outputs;
  bool good = true;
  bool anyInput = false;
  for (const Job& job : jobs) {
    std::optional<std::string> bytes;
    if (!readInput(fs::path(inDir) / job.from, bytes, err)) {
      good = false;
      continue;
    }
    if (!bytes) {
      continue;
    }
    anyInput = true;
    Conversion conversion = job.convert(job.from, *bytes);
    printInFileOrder(conversion, err);
    if (!conversion.problems.empty()) {
      good = false;
    } else {
      outputs.emplace_back(job.to, std::move(conversion.bytes));
    }
  }
  if (good && !anyInput) {
    err << "tolvenar-data: " << inDir << ": holds neither " << jobs[0].from << " nor "
        << jobs[1].from << '\n';
    return kExitProblems;
  }
  if (!good) {
    err << "tolvenar-data: nothing written\n";
    return kExitProblems;
  }
  const std::string error = writeFilesReplacing(outDir, outputs);
  if (!error.empty()) {
    err << "tolvenar-data: " << error << "\ntolvenar-data: nothing written\n";
    return kExitProblems;
  }
  for (const auto& [name, bytes] : outputs) {
    out << "wrote " << (fs::path(outDir) / name).string() << " (" << bytes.size() << " bytes)\n";
  }
  return kExitOk;
}

int build(const Command& command, std::ostream& out, std::ostream& err) {
  static constexpr Job kJobs[2] = {
      {kDaySourceName.data(), kDayFileName, buildDayFile},
      {kReadingSourceName.data(), kReadingFileName, buildReadingFile},
  };
  return convertFiles(command.operands[0], command.operands[1], kJobs, out, err);
}

int dump(const Command& command, std::ostream& out, std::ostream& err) {
  static constexpr Job kJobs[2] = {
      {kDayFileName, kDaySourceName.data(), dumpDayFile},
      {kReadingFileName, kReadingSourceName.data(), dumpReadingFile},
  };
  return convertFiles(command.operands[0], command.operands[1], kJobs, out, err);
}

int check(const Command& command, std::ostream& out, std::ostream& err) {
  const fs::path dir = command.operands[0];
  if (!requireDirectory(command.operands[0], err)) {
    return kExitProblems;
  }
  DataFiles files;
  if (!readInput(dir / kDayFileName, files.days, err) ||
      !readInput(dir / kReadingFileName, files.readings, err) ||
      !readInput(dir / kMarkerFileName, files.marker, err)) {
    return kExitProblems;
  }
  const CheckReport report = checkDataFiles(files);
  for (const std::string& note : report.notes) {
    out << note << '\n';
  }
  printProblems(report.findings, out);
  if (report.findings.empty()) {
    out << "no problems found\n";
    return kExitOk;
  }
  out << report.findings.size() << (report.findings.size() == 1 ? " problem" : " problems")
      << " found\n";
  return kExitProblems;
}

int usageError(const std::string& message, const std::string& command, std::ostream& err) {
  err << "tolvenar-data: " << message << '\n'
      << "Try 'tolvenar-data " << (command.empty() ? "" : command + " ") << "--help'.\n";
  return kExitUsage;
}

}  // namespace

int runDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    return usageError("no command given", "", err);
  }
  const std::string& first = args[0];
  if (first == "-h" || first == "--help" || first == "help") {
    out << kMainHelp;
    return kExitOk;
  }
  if (first == "--version") {
    out << "tolvenar-data " << TOLVENAR_DATA_VERSION << '\n';
    return kExitOk;
  }
  struct Known {
    const char* name;
    std::size_t operands;
    const char* help;
    int (*run)(const Command&, std::ostream&, std::ostream&);
  };
  static constexpr Known kCommands[] = {
      {"build", 2, kBuildHelp, build},
      {"dump", 2, kDumpHelp, dump},
      {"check", 1, kCheckHelp, check},
  };
  const Known* known = nullptr;
  for (const Known& candidate : kCommands) {
    if (first == candidate.name) {
      known = &candidate;
    }
  }
  if (known == nullptr) {
    return usageError("unknown command '" + first + "'", "", err);
  }
  Command command{first, {}, false};
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
      command.help = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + arg + "'", first, err);
    } else {
      command.operands.push_back(arg);
    }
  }
  if (command.help) {
    out << known->help;
    return kExitOk;
  }
  if (command.operands.size() != known->operands) {
    return usageError(first + " takes " + std::to_string(known->operands) +
                          (known->operands == 1 ? " directory" : " directories") + ", not " +
                          std::to_string(command.operands.size()),
                      first, err);
  }
  for (const std::string& operand : command.operands) {
    if (operand.empty()) {
      return usageError("an empty directory name", first, err);
    }
  }
  return known->run(command, out, err);
}

}  // namespace datatool
