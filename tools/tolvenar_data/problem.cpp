#include "tolvenar_data/problem.h"

namespace datatool {

std::string formatProblem(const Problem& problem) {
  // Appended piece by piece: GCC 12 warns falsely about `"literal" + std::string&&` here.
  std::string text = problem.file;
  if (problem.line > 0) {
    text.append(":").append(std::to_string(problem.line));
    text.append(":").append(std::to_string(problem.column));
  } else if (problem.record > 0) {
    text.append(": record ").append(std::to_string(problem.record));
  }
  return text.append(": ").append(problem.message);
}

}  // namespace datatool
