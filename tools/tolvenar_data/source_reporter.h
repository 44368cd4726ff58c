// What build and dump found wrong in a source or a record file, collected as it is found.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "tolvenar_data/problem.h"

namespace datatool {

// Collects problems as they are found and gives them back in the order of the file.
class Reporter {
 public:
  explicit Reporter(std::string_view file) : file_(file) {}

  void at(int line, int column, std::string message) {
    problems_.push_back({file_, line, column, 0, std::move(message)});
  }
  void record(int record, std::string message) {
    problems_.push_back({file_, 0, 0, record, std::move(message)});
  }
  void warnAt(int line, int column, std::string message) {
    warnings_.push_back({file_, line, column, 0, std::move(message), true});
  }

  bool clean() const { return problems_.empty(); }

  Problems takeProblems() {
    sortByPlace(problems_);
    return std::move(problems_);
  }
  Problems takeWarnings() {
    sortByPlace(warnings_);
    return std::move(warnings_);
  }

 private:
  std::string file_;
  Problems problems_;
  Problems warnings_;
};

}  // namespace datatool
