// build and dump: the data files made from their sources, and the sources from the files.
#include <ostream>

#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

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
    stream << said.front().file << ": " << said.size() - kMaxProblemLines << " more not shown\n";
  }
}

struct Job {
  const char* from;
  const char* to;
  Conversion (*convert)(std::string_view, std::string_view);
};

// build and dump alike: convert each input that exists, then write all outputs or none.
int convertFiles(const std::string& inDir, const std::string& outDir, const Job (&jobs)[2],
                 bool mayReplace, std::ostream& out, std::ostream& err) {
  if (!requireDirectory(inDir, err)) {
    return kExitProblems;
  }
  std::vector<OutputFile> outputs;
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
      outputs.push_back({job.to, std::move(conversion.bytes)});
    }
  }
  if (good && !anyInput) {
    err << "tolvenar-data: " << shown(inDir) << ": holds neither " << jobs[0].from << " nor "
        << jobs[1].from << '\n';
    return kExitProblems;
  }
  if (!good) {
    err << "tolvenar-data: nothing written\n";
    return kExitProblems;
  }
  const WriteOutcome outcome = writeFilesSafely(outDir, outputs, mayReplace);
  if (!outcome.written) {
    printReport(outcome, err);
    return kExitProblems;
  }
  printRemoved(outcome.removed, out);
  for (const OutputFile& file : outputs) {
    out << "wrote " << shown(fs::path(outDir) / file.name) << " (" << file.bytes.size()
        << " bytes)\n";
  }
  return kExitOk;
}

}  // namespace

int runBuild(const Command& command, Context& context) {
  static constexpr Job kJobs[2] = {
      {kDaySourceName.data(), kDayFileName, buildDayFile},
      {kReadingSourceName.data(), kReadingFileName, buildReadingFile},
  };
  return convertFiles(command.operands[0], command.operands[1], kJobs, true, context.out,
                      context.err);
}

int runDump(const Command& command, Context& context) {
  static constexpr Job kJobs[2] = {
      {kDayFileName, kDaySourceName.data(), dumpDayFile},
      {kReadingFileName, kReadingSourceName.data(), dumpReadingFile},
  };
  return convertFiles(command.operands[0], command.operands[1], kJobs, command.has("--force"),
                      context.out, context.err);
}

}  // namespace datatool
