// Test fixtures of the data tool: complete sources with chosen lines replaced.
#include "tolvenar_data/fixtures.h"

namespace datatool::testing {
namespace {

// Writes the header, then days 1 to 366 in order, each from `lines` where it has an entry and from
// `standard` otherwise. An empty replacement leaves the day out altogether, and keys outside 1 to
// 366 are ignored.
std::string source(const char* header, const std::map<int, std::string>& lines,
                   std::string (*standard)(int)) {
  std::string text = std::string(header) + "\n";
  for (int day = 1; day <= 366; ++day) {
    const auto it = lines.find(day);
    const std::string line = it != lines.end() ? it->second : standard(day);
    if (!line.empty()) {
      text += line + "\n";
    }
  }
  return text;
}

std::string standardDay(int day) {
  return std::to_string(day) + "\tno\tHeading " + std::to_string(day) +
         "\tA short text for the day, with room to break.";
}

std::string standardReading(int day) {
  // Keeps the number within 1 to 150: day 149 gives 150 and day 150 gives 1.
  return std::to_string(day) + "\tPsalm " + std::to_string(day % 150 + 1);
}

}  // namespace

std::string daySource(const std::map<int, std::string>& lines) {
  return source("day\thighlight\theading\ttext", lines, standardDay);
}

std::string readingSource(const std::map<int, std::string>& lines) {
  return source("day\treading", lines, standardReading);
}

}  // namespace datatool::testing
