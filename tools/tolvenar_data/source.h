// The editable sources of the data files: UTF-8 text, one record a line with tab-separated
// fields under a header line, turned into record bytes and back.
#pragma once

#include <string>
#include <string_view>

#include "tolvenar_data/problem.h"

namespace datatool {

inline constexpr std::string_view kDaySourceName = "days.tsv";
inline constexpr std::string_view kReadingSourceName = "readings.tsv";
inline constexpr std::string_view kDayHeader = "day\thighlight\theading\ttext";
inline constexpr std::string_view kReadingHeader = "day\treading";

// Record bytes, or the problems that kept them from being made (then `bytes` is empty), each
// list in the order of the file. Warnings never keep the bytes from being made.
struct Conversion {
  std::string bytes;
  Problems problems;
  Problems warnings;
};

// `name` is the file name used in the problems; `content` the whole source file.
Conversion buildDayFile(std::string_view name, std::string_view content);
Conversion buildReadingFile(std::string_view name, std::string_view content);

// The source text of record files; a record that a source cannot hold exactly is a problem.
Conversion dumpDayFile(std::string_view name, std::string_view records);
Conversion dumpReadingFile(std::string_view name, std::string_view records);

}  // namespace datatool
