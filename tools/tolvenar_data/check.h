// Examines existing data files the way the program reads them and reports what it would
// show wrongly or not at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tolvenar_data/problem.h"

namespace datatool {

// The bytes of each file, or nothing when the file does not exist.
struct DataFiles {
  std::optional<std::string> days;      // "splift.pas"
  std::optional<std::string> readings;  // "readings"
  std::optional<std::string> marker;    // "marker"
};

struct CheckReport {
  Problems findings;               // anything wrong; none means the files are fine
  std::vector<std::string> notes;  // record counts and other facts, each beginning with a file
};

CheckReport checkDataFiles(const DataFiles& files);

// The same for a folder's files as tolvenar finds and opens them (see folder.h): also which
// file tolvenar takes, a file that ends its start-up, and a marker it refuses to write.
struct Folder;
CheckReport checkFolder(const Folder& folder);

// The bytes of a folder's files as tolvenar reads them, for the checks that read them.
DataFiles dataFilesOf(const Folder& folder);

}  // namespace datatool
