// Fixtures shared by the data tool's tests: complete sources with chosen lines replaced.
#pragma once

#include <map>
#include <string>

namespace datatool::testing {

// A days.tsv with all 366 days; `lines` replaces the line of a day (an empty text drops it).
std::string daySource(const std::map<int, std::string>& lines = {});

// A readings.tsv with all 366 plan days, likewise.
std::string readingSource(const std::map<int, std::string>& lines = {});

}  // namespace datatool::testing
