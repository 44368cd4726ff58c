// The commands behind the command line, each given its parsed arguments.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tolvenar_data/check.h"
#include "tolvenar_data/dates.h"
#include "tolvenar_data/environment.h"
#include "tolvenar_data/files.h"
#include "tolvenar_data/folder.h"

namespace datatool {

struct Command {
  std::string name;
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // "--force" -> "", "--plan" -> "whole"

  bool has(const std::string& option) const { return options.contains(option); }
};

struct Context {
  std::ostream& out;
  std::ostream& err;
  const ToolEnvironment& environment;
};

// The commands, each in the file of its name (build and dump, which share their work, in
// convert.cpp; check in check_command.cpp, beside the checks of check.cpp).
int runBuild(const Command& command, Context& context);
int runDump(const Command& command, Context& context);
int runCheck(const Command& command, Context& context);
int runInit(const Command& command, Context& context);
int runStatus(const Command& command, Context& context);
int runMark(const Command& command, Context& context);
int runShow(const Command& command, Context& context);
int runToday(const Command& command, Context& context);
int runRead(const Command& command, Context& context);
int runBibles(const Command& command, Context& context);

// "tolvenar-data: MESSAGE" and the hint to the command's help; gives the usage exit status.
// MESSAGE quotes arguments as they were given: its control bytes are escaped here, a line break
// included.
int usageError(const std::string& message, const std::string& command, std::ostream& err);

// "tolvenar-data: " before each line of a writer's report, after the leftovers it removed.
void printReport(const WriteOutcome& outcome, std::ostream& err);

// "removed PATH, left over from an interrupted write" for each of `paths`.
void printRemoved(const std::vector<std::string>& paths, std::ostream& out);

// A line for each leftover of an interrupted write in `dir` (see findLeftovers).
void printLeftovers(const std::filesystem::path& dir, std::ostream& out);

// True when `dir` is a folder (or a link to one); otherwise says so.
bool requireDirectory(const std::filesystem::path& dir, std::ostream& err);

// The line that says `dir` is not set up for reading, naming it and init ("... sets it up"): its
// readings (and, with `days`, its splift.pas) missing or empty, as the program leaves them where
// it found no data; `consequence` follows the files named. Nothing when it is set up.
std::optional<std::string> notSetUp(const std::filesystem::path& dir, const DataFiles& files,
                                    bool days, std::string_view consequence = {});

// A folder name as the reader types it in a shell, for cd.
std::string shellWord(const std::string& name);

// The plan days `readings` holds, as the program can read them: whole records up to 366.
int planLength(const std::string& readings);

// The reading of a plan day as the program shows it, or nothing when it is absent.
std::optional<std::string> readingOf(const std::optional<std::string>& readings, int planDay);

// Reads the file at `path` into `bytes`, left empty when there is none; false (with a message)
// when it exists but cannot be read.
bool readInput(const std::filesystem::path& path, std::optional<std::string>& bytes,
               std::ostream& err);

// The three data files of a folder as tolvenar finds and opens them; false (with a message)
// when one is there but the tool cannot read it.
bool readFolderFiles(const std::filesystem::path& dir, Folder& folder, std::ostream& err);

// Their bytes, for a command that needs tolvenar to start; false (with a message) as above, and
// when tolvenar would end at start-up over one of them.
bool readDataFiles(const std::filesystem::path& dir, DataFiles& files, std::ostream& err);

}  // namespace datatool
