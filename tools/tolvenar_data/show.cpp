// show: the day screen as the program draws it, printed as text.
#include <ostream>

#include "data/data_files.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/platform_error.h"
#include "platform/private_folder.h"
#include "platform/record_file.h"
#include "platform/scripted_backend.h"
#include "platform/text.h"
#include "screen/day_screen.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

// PC colours as terminal colour numbers: the same eight in another order, red and blue swapped.
int terminalColour(int pc) {
  const int base = pc & 7;
  return ((base & 1) << 2) | (base & 2) | ((base & 4) >> 2);
}

std::string colourSequence(const platform::Cell& cell) {
  const int foreground = terminalColour(cell.foreground) + (cell.foreground >= 8 ? 90 : 30);
  const int background = terminalColour(cell.background) + 40;
  return "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
}

// Each cell its glyph, or outside a UTF-8 locale the one character the program shows there, so
// that the rows stay aligned.
void printGrid(const platform::Grid& grid, bool colour, bool utf8, std::ostream& out) {
  auto glyph = [utf8](const platform::Cell& cell) {
    return utf8 ? platform::cp437Utf8(cell.code)
                : std::string(1, platform::cp437StandIn(cell.code));
  };
  for (int row = 1; row <= platform::kRows; ++row) {
    if (!colour) {
      std::string line;
      for (const platform::Cell& cell : grid[static_cast<std::size_t>(row - 1)]) {
        line += glyph(cell);
      }
      out << platform::withoutTrailingBlanks(line) << '\n';
      continue;
    }
    // Sequences come only from the cells' colours; every character is a glyph.
    std::string line;
    const platform::Cell* previous = nullptr;
    for (const platform::Cell& cell : grid[static_cast<std::size_t>(row - 1)]) {
      if (previous == nullptr || cell.foreground != previous->foreground ||
          cell.background != previous->background) {
        line += colourSequence(cell);
      }
      line += glyph(cell);
      previous = &cell;
    }
    out << line << "\x1b[0m\n";
  }
}

}  // namespace

int runShow(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  std::optional<CivilDate> date;
  if (const auto given = command.options.find("--date"); given != command.options.end()) {
    date = parseIsoDate(given->second);
    if (!date) {
      return usageError("--date takes a date from 1988-01-01 to 2099-12-31 as YYYY-MM-DD, not '" +
                            given->second + "'",
                        "show", context.err);
    }
  } else {
    date = parseClockDate(context.environment.today);
    if (!date) {
      context.err << "tolvenar-data: the clock does not give a date from 1988 to 2099; give one "
                     "with --date\n";
      return kExitProblems;
    }
  }
  if (!requireDirectory(dir, context.err)) {
    return kExitProblems;
  }
  DataFiles files;
  if (!readDataFiles(dir, files, context.err)) {
    return kExitProblems;
  }
  for (const auto& [name, bytes] :
       {std::pair{kDayFileName, &files.days}, std::pair{kReadingFileName, &files.readings}}) {
    if (!*bytes) {
      context.err << "tolvenar-data: " << shown(dir / name)
                  << ": not found; tolvenar would report missing data\n";
      return kExitProblems;
    }
  }
  const MarkerReading marker = readMarker(files.marker);

  static platform::ScriptedBackend backend;
  platform::Console& console = platform::console();
  screen::Drawing drawing = screen::Drawing::EntryMissing;
  const int dayOfYear = setProgramDay(*date, marker.next);
  if (dayOfYear == 0) {
    return usageError("--date: " + isoText(*date) + " is not a day of the calendar", "show",
                      context.err);
  }
  {
    // The program reads its files from the current folder and opens them for writing as well,
    // so the drawing runs on private copies: show never changes the reader's folder, and works
    // on data the reader may only read.
    platform::PrivateFolder copy(
        {{kDayFileName, *files.days}, {kReadingFileName, *files.readings}});
    if (!copy.good()) {
      context.err << "tolvenar-data: cannot make a private copy of the data to draw from\n";
      return kExitProblems;
    }
    try {
      platform::closeAllFiles();
      data::openDayFile();
      data::openReadingFile();
      screen::MissingData = 0;
      console.reset();
      console.attach(backend);
      screen::setColourScheme(false);  // a colour display, as start-up leaves it
      drawing = screen::drawDayScreen();
    } catch (const platform::PlatformError& error) {
      platform::closeAllFiles();
      context.err << "tolvenar-data: error " << error.code << " while drawing\n";
      return kExitProblems;
    }
    platform::closeAllFiles();
  }
  if (drawing == screen::Drawing::EntryMissing) {
    const int day = dayOfYear;
    const bool dayAbsent = isAbsentField(
        std::string_view(recordOf(files.days, day, kDayRecordLength)).substr(kTextWidth));
    context.err << "tolvenar-data: " << shown(dir / (dayAbsent ? kDayFileName : kReadingFileName))
                << ": "
                << (dayAbsent ? "day " + std::to_string(day)
                              : "plan day " + std::to_string(marker.next))
                << " is absent; tolvenar would report missing data\n";
    return kExitProblems;
  }
  printGrid(console.grid(), command.has("--colour") && context.environment.outIsTerminal,
            context.environment.utf8, context.out);
  return kExitOk;
}

}  // namespace datatool
