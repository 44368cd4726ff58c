// One thing wrong with a data file, located by source line and column or by record number.
#pragma once

#include <string>
#include <vector>

namespace datatool {

struct Problem {
  std::string file;
  int line = 0;    // 1-based source line, 0 when the problem is not in a source
  int column = 0;  // 1-based character column within the line
  int record = 0;  // record number, 0 when not about one record
  std::string message;
  bool warning = false;  // worth fixing, but it keeps nothing from being written
};

// "file:line:column: message", "file: record N: message" or "file: message"; a warning has
// "warning: " before its message.
std::string formatProblem(const Problem& problem);

using Problems = std::vector<Problem>;

// In the order of the file: by line and column, or by record.
void sortByPlace(Problems& problems);

}  // namespace datatool
