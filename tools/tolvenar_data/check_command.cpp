// check: what the program would show wrongly or not at all in a folder, line by line.
#include <ostream>

#include "tolvenar_data/check.h"
#include "tolvenar_data/commands.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

void printProblems(const Problems& problems, std::ostream& stream) {
  for (const Problem& problem : problems) {
    stream << formatProblem(problem) << '\n';
  }
}

}  // namespace

// The exit status depends on the findings alone; notes are printed but never make the check fail.
int runCheck(const Command& command, Context& context) {
  std::ostream& out = context.out;
  std::ostream& err = context.err;
  // The operand is there and not empty, because checkOperands has passed it before the command
  // runs.
  const fs::path dir = command.operands[0];
  if (!requireDirectory(command.operands[0], err)) {
    return kExitProblems;
  }
  Folder folder;
  // Without the folder's files there is nothing to judge, so the command ends before any report is
  // printed.
  if (!readFolderFiles(dir, folder, err)) {
    return kExitProblems;
  }
  printLeftovers(dir, out);
  const CheckReport report = checkFolder(folder);
  for (const std::string& note : report.notes) {
    out << note << '\n';
  }
  // Printed after the notes, so that the problems stand next to the closing count.
  printProblems(report.findings, out);
  if (report.findings.empty()) {
    out << "no problems found\n";
    return kExitOk;
  }
  out << report.findings.size() << (report.findings.size() == 1 ? " problem" : " problems")
      << " found\n";
  return kExitProblems;
}

}  // namespace datatool
