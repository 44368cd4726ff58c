// The tolvenar-data command line: build, dump and check.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace datatool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // bad data, findings, or files that cannot be used
inline constexpr int kExitUsage = 2;

// Runs the tool on `args` (without the program name); gives the exit status.
int runDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace datatool
