// What the data tool takes from outside its command line, and its exit statuses.
#pragma once

#include <filesystem>
#include <string>

namespace datatool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // bad data, findings, or files that cannot be used
inline constexpr int kExitUsage = 2;

// What the tool takes from outside its command line.
struct ToolEnvironment {
  std::filesystem::path sampleData;  // the folder init copies the sample data from
  std::string today;                 // today's date as "mm-dd-yyyy", as the program reads it
  bool outIsTerminal = false;        // --colour colours only a terminal
};

// The sample data of the installation, or the data built beside the tool when it runs from
// its build folder; the system clock; whether standard output is a terminal.
ToolEnvironment systemEnvironment();

}  // namespace datatool
