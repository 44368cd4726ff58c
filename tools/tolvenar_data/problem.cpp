#include "tolvenar_data/problem.h"

namespace datatool {

std::string formatProblem(const Problem& problem) {
  std::string text = problem.file;
  if (problem.line > 0) {
    text += ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column);
  } else if (problem.record > 0) {
    text += ": record " + std::to_string(problem.record);
  }
  return text + ": " + problem.message;
}

}  // namespace datatool
