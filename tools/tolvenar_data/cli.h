// The tolvenar-data command line: init, status, mark, show, today and read for a reader's own
// reading folder, bibles for the Bibles read can use; build, dump and check for authors of data.
// A table in cli.cpp dispatches each to its runX (commands.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tolvenar_data/environment.h"

namespace datatool {

// Runs the tool on `args` (without the program name); gives the exit status.
int runDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const ToolEnvironment& environment);

}  // namespace datatool
