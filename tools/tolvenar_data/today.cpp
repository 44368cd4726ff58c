// today: the day and its reading beyond the screen, for a login profile.
#include <ostream>

#include "data/data_files.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "screen/day_screen.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/wrap.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

std::string folderName(const fs::path& dir) {
  return dir == "." ? "the current folder" : shown(dir);
}

// Terminal colours, only ever around the tool's own text or glyphs made from data.
struct Style {
  bool on = false;
  std::string operator()(const char* sequence, const std::string& text) const {
    return on ? "\x1b[" + std::string(sequence) + "m" + text + "\x1b[0m" : text;
  }
};

constexpr const char* kDateColour = "93";         // yellow, as on the screen
constexpr const char* kHeadingColour = "1";       // bold
constexpr const char* kHighlightedColour = "91";  // light red, the screen's highlight
constexpr const char* kReadingColour = "1";

}  // namespace

int runToday(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  std::ostream& err = context.err;
  // A folder not set up yet is no failure: a login profile may run this before there is one.
  if (const std::optional<std::string> barrier = folderBarrierText(dir)) {
    err << "tolvenar-data: " << *barrier << '\n';
    return kExitOk;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    // init makes a folder that is not there, but does not replace a file of the same name.
    if (fs::exists(fs::symlink_status(dir, ec))) {
      err << "tolvenar-data: " << folderName(dir) << " is not a folder but a file of that name\n";
    } else {
      err << "tolvenar-data: " << folderName(dir) << " is not a folder; tolvenar-data init "
          << shellWord(dir.string()) << " sets up a reading folder\n";
    }
    return kExitOk;
  }
  DataFiles files;
  if (!readDataFiles(dir, files, err)) {
    return kExitProblems;
  }
  if (const std::optional<std::string> unset = notSetUp(dir, files, true)) {
    err << "tolvenar-data: " << *unset << '\n';
    return kExitOk;
  }
  const std::optional<CivilDate> date = parseClockDate(context.environment.today);
  if (!date) {
    err << "tolvenar-data: the clock does not give a date from 1988 to 2099\n";
    return kExitProblems;
  }
  // The day and the plan day as the program's start-up takes them.
  const MarkerReading marker = readMarker(files.marker);
  const int dayOfYear = setProgramDay(*date, marker.next);
  const std::string record = recordOf(files.days, dayOfYear, kDayRecordLength);
  const std::string_view text = std::string_view(record).substr(0, kTextWidth);
  const std::string_view headingField = std::string_view(record).substr(kTextWidth);
  const std::optional<std::string> reading = readingOf(files.readings, marker.next);
  if (isAbsentField(headingField) || !reading) {
    err << "tolvenar-data: " << shown(dir / (reading ? kDayFileName : kReadingFileName))
        << " does not hold "
        << (reading ? "day " + std::to_string(dayOfYear)
                    : "plan day " + std::to_string(marker.next))
        << "; tolvenar would report missing data\n";
    return kExitProblems;
  }
  const data::ShownHeading heading = data::findHighlightMark(headingField);

  const Style style{context.environment.outIsTerminal && !context.environment.colourOff};
  const screen::DateBlock shownDate = screen::shownDateBlock();
  std::ostream& out = context.out;
  out << style(kDateColour, shownDate.weekday + ", " + shownDate.date) << " (day " << dayOfYear
      << ")\n";
  // Trimmed after the glyphs are made: code 0 shows as a blank and goes with the blanks.
  const std::string headingText(
      platform::withoutTrailingBlanks(platform::cp437TextUtf8(heading.text)));
  if (!headingText.empty()) {
    out << style(kHeadingColour, headingText) << '\n';
  }
  if (command.has("--text")) {
    const std::string words = platform::cp437TextUtf8(text);
    for (const std::string& line : wrapText(words, context.environment.columns)) {
      out << (heading.Highlighted ? style(kHighlightedColour, line) : line) << '\n';
    }
  }
  out << "plan day " << marker.next << " of " << planLength(*files.readings)
      << (reading->empty() ? "" : ": " + style(kReadingColour, *reading)) << '\n';
  return kExitOk;
}

}  // namespace datatool
