// status: what the program makes of a reading folder.
#include <algorithm>
#include <ostream>

#include "data/data_files.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

// Rounds down, so 365 of 366 gives 99 and 100 means all of it; 41 of 366 gives 4100 / 366 = 11. A
// plan of length 0 gives 0 instead of dividing by zero.
int percent(int part, int whole) {
  return whole > 0 ? part * 100 / whole : 0;
}

}  // namespace

// Prints its findings to `out` in the order in which the program would meet them, and changes
// nothing in the folder. Failures to read the folder go to `err`. Some findings end the report at
// once; others only clear `good`, so that the remaining lines are still printed before the exit
// code tells of a problem. Needs one operand, the folder.
int runStatus(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  if (!requireDirectory(dir, context.err)) {
    return kExitProblems;
  }
  Folder folder;
  if (!readFolderFiles(dir, folder, context.err)) {
    return kExitProblems;
  }
  std::ostream& out = context.out;
  printLeftovers(dir, out);
  for (const FolderFile* file : {&folder.days, &folder.readings, &folder.marker}) {
    for (const std::string& note : lookupNotes(folder, *file)) {
      out << note << '\n';
    }
  }
  if (const std::optional<StartupStop> stop = firstStartupStop(folder)) {
    out << stop->line() << '\n';
    return kExitProblems;
  }
  const DataFiles files = dataFilesOf(folder);
  // A folder with neither data file is no reading folder at all: say so, and what sets it up.
  auto bare = [](const std::optional<std::string>& bytes) { return !bytes || bytes->empty(); };
  // Only when both are missing or empty; with one of them present the report goes on and names
  // what is lacking. notSetUp must give a text here, as its result is used without a check.
  if (bare(files.days) && bare(files.readings)) {
    out << *notSetUp(dir, files, true, ", so tolvenar would report missing data") << '\n';
    return kExitProblems;
  }
  bool good = true;
  const MarkerReading marker = readMarker(files.marker);
  // Tested first, because the number of a damaged marker is not to be relied on; the progress line
  // counts it as 0 for the same reason.
  if (marker.damaged) {
    out << "marked read: marker is damaged (it holds a number tolvenar never writes); tolvenar "
           "starts again at plan day 1\n";
    good = false;
  } else if (marker.lastRead == 0) {
    out << "marked read: none yet\n";
  } else if (marker.lastRead == kRecordCount) {
    out << "marked read: plan day " << kRecordCount
        << ", the last: the plan was read to its end, and starts again\n";
  } else {
    out << "marked read: plan day " << marker.lastRead << '\n';
  }
  // This note and the next leave `good` alone: an empty marker still ends with kExitOk.
  if (const std::optional<std::string> empty = emptyMarkerNote(folder)) {
    out << "marker " << *empty << '\n';
  }
  if (const std::optional<std::string> refusal = markRefusal(folder)) {
    out << "marker " << *refusal << '\n';
  }
  const int length = files.readings ? planLength(*files.readings) : 0;
  const std::optional<std::string> reading = readingOf(files.readings, marker.next);
  if (!reading) {
    out << "next reading: plan day " << marker.next << ", which "
        << (files.readings ? "readings does not hold" : "has no readings file")
        << "; tolvenar would report missing data\n";
    good = false;
  } else {
    // A plan shorter than 366 days can still have 366 marked, which counts as all of it.
    const int read = std::min(marker.damaged ? 0 : marker.lastRead, length);
    out << "next reading: plan day " << marker.next << " of " << length << ": " << *reading << '\n'
        << "progress: " << read << " of " << length << " plan days read (" << percent(read, length)
        << "%)\n";
  }
  const std::optional<CivilDate> today = parseClockDate(context.environment.today);
  // Without a date there is no day to look up, but the program can ask for one, so this alone is
  // no failure.
  if (!today) {
    out << "today: the clock does not give a date from " << kFirstYear << " to " << kLastYear
        << "; tolvenar will ask for the date\n";
    return good ? kExitOk : kExitProblems;
  }
  const int dayOfYear = setProgramDay(*today, marker.next);
  // The line is left open here; both outcomes below finish it.
  out << "today: " << isoText(*today) << ", day " << dayOfYear << " of the year";
  const std::string record = recordOf(files.days, dayOfYear, kDayRecordLength);
  // A view into `record`, which must therefore stay a named variable for as long as the heading is
  // used.
  const std::string_view heading = std::string_view(record).substr(kTextWidth);
  if (isAbsentField(heading)) {
    out << ", which splift.pas does not hold; tolvenar would report missing data\n";
    return kExitProblems;
  }
  const data::ShownHeading shown = data::findHighlightMark(heading);
  // Trimmed after the glyphs are made: code 0 shows as a blank and goes with the blanks.
  const std::string glyphs = platform::cp437TextUtf8(shown.text);
  out << ": \"" << platform::withoutTrailingBlanks(glyphs) << "\"\n";
  if (shown.Highlighted) {
    out << "today is a highlighted day: tolvenar shows its text in the highlight colour\n";
  }
  return good ? kExitOk : kExitProblems;
}

}  // namespace datatool
