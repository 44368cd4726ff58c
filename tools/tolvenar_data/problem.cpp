/*
 * Renders problems as message text and sorts lists of them by position alone; file names are not
 * compared, so problems of several files would interleave.
 */
#include "tolvenar_data/problem.h"

#include <algorithm>
#include <tuple>

namespace datatool {

std::string formatProblem(const Problem& problem) {
  // Appended piece by piece: GCC 12 warns falsely about `"literal" + std::string&&` here.
  std::string text = problem.file;
  // A source line wins over a record number when both are set.
  if (problem.line > 0) {
    text.append(":").append(std::to_string(problem.line));
    text.append(":").append(std::to_string(problem.column));
  } else if (problem.record > 0) {
    text.append(": record ").append(std::to_string(problem.record));
  }
  return text.append(problem.warning ? ": warning: " : ": ").append(problem.message);
}

void sortByPlace(Problems& problems) {
  // Stable, so problems at the same place keep the order they were added in; those without a line
  // (0) come first.
  std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
    return std::tie(a.line, a.record, a.column) < std::tie(b.line, b.record, b.column);
  });
}

}  // namespace datatool
