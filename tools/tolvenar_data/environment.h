// What the data tool takes from outside its command line, and its exit statuses.
#pragma once

#include <filesystem>
#include <string>

#include "tolvenar_data/programs.h"

namespace datatool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // bad data, findings, or files that cannot be used
inline constexpr int kExitUsage = 2;

// What the tool takes from outside its command line.
struct ToolEnvironment {
  std::filesystem::path sampleData;  // the folder init copies the sample data from
  std::string today;                 // today's date as "mm-dd-yyyy", as the program reads it
  bool outIsTerminal = false;        // --colour colours only a terminal
  int columns = 80;                  // the terminal's width; 80 when the output is no terminal
  bool colourOff = false;            // NO_COLOR is set and not empty, or TERM is dumb
  std::string pager;                 // PAGER; empty when it is not set (less is used then)
  Waits bibleWaits;                  // how long read waits for the bible program
  // The locale's character set is UTF-8, as the program decides it: the glyphs are printed as
  // UTF-8, and otherwise as the program's ASCII stand-ins.
  bool utf8 = true;
  std::string bible;                  // TOLVENAR_BIBLE: the Bible read uses; empty when not set
  std::filesystem::path bibleHelper;  // tolvenar-sword; empty when it was not built
};

// The sample data of the installation, or the data built beside the tool when it runs from
// its build folder; the system clock; whether standard output is a terminal, and how wide;
// the reader's colour, pager and Bible settings, and the locale; the helper that reads SWORD
// modules, installed or beside the tool in its build folder.
ToolEnvironment systemEnvironment();

}  // namespace datatool
