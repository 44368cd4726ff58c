// init, status and mark: a reader's own reading folder, set up and looked after.
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "data/data_files.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "screen/day_screen.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

// Carries out three commands on one folder and holds the date helpers they share with other
// callers. Setting up reads both sample files into memory before handing them to the writer,
// status gathers its findings without changing the marker or data files, and marking writes or
// removes the marker. The commands check the folder and its data first and return an exit code,
// with refusals going to the error stream. Operands are indexed without a count check, so the
// caller must have supplied a folder, and for marking a plan day as well.
constexpr int kFirstYear = 1988;
// Both ends are inclusive: 1987 and 2100 are refused. The status command quotes the same two
// limits when the clock's date is unusable.
constexpr int kLastYear = 2099;

std::optional<int> number(std::string_view digits) {
  return platform::wholeNumber(digits, 4);
}

// The years the program knows; whether the month has the day is the calendar's to say.
std::optional<CivilDate> validDate(std::optional<int> year, std::optional<int> month,
                                   std::optional<int> day) {
  // The emptiness tests must come first, since the short-circuit keeps a part that failed to parse
  // from being dereferenced. Day 31 passes for any month here.
  if (!year || !month || !day || *year < kFirstYear || *year > kLastYear || *month < 1 ||
      *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  return CivilDate{*year, *month, *day};
}

// Integer division rounds down, so 365 of 366 gives 36500 / 366 = 99, and 100 appears only when
// the part reaches the whole. A whole of 0, as with no plan, gives 0 instead of dividing by zero.
int percent(int part, int whole) {
  return whole > 0 ? part * 100 / whole : 0;
}

}  // namespace

// The length is tested before the separators are indexed, so short text cannot be read past its
// end. Fields are fixed width: 2026-03-10 gives 2026, 3 and 10, while 2026-3-10 is refused for
// having nine characters.
std::optional<CivilDate> parseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  return validDate(number(text.substr(0, 4)), number(text.substr(5, 2)), number(text.substr(8, 2)));
}

// Month comes first, then day, then year: 03-10-2026 is the tenth of March. The parts are
// reordered to year, month, day for validDate.
std::optional<CivilDate> parseClockDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') {
    return std::nullopt;
  }
  return validDate(number(text.substr(6, 4)), number(text.substr(0, 2)), number(text.substr(3, 2)));
}

// A date that passed validDate has a four-digit year, so the text is ten characters and fits the
// buffer with its terminator.
std::string isoText(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// Hands back the day of the year, which runStatus uses as the record number in the day file.
int setProgramDay(const CivilDate& date, int planDay) {
  return screen::setShownDate(date.year, date.month, date.day, planDay);
}

int runInit(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  const auto plan = command.options.find("--plan");
  const std::string planName = plan == command.options.end() ? "whole" : plan->second;
  // An unknown plan name is refused before any file is touched.
  if (planName != "whole" && planName != "side-by-side") {
    return usageError("--plan takes whole or side-by-side, not '" + planName + "'", "init",
                      context.err);
  }
  const fs::path sample = context.environment.sampleData;
  const fs::path sources[] = {
      sample / kDayFileName,
      planName == "whole" ? sample / kReadingFileName : sample / "side-by-side" / kReadingFileName,
  };
  std::vector<OutputFile> outputs;
  for (const fs::path& source : sources) {
    // Both sources are read before anything is written, so a missing or unreadable second sample
    // cannot leave the folder with just the first.
    FileRead read = readWholeFile(source);
    if (!read.exists || !read.error.empty()) {
      context.err << "tolvenar-data: the sample data is not there: " << shown(source) << ": "
                  << (read.exists ? read.error : "not found")
                  << "\ntolvenar-data: nothing written\n";
      return kExitProblems;
    }
    // Taking the bare file name drops the side-by-side folder, so either plan is written under the
    // same name.
    outputs.push_back({source.filename().string(), std::move(read.bytes)});
  }
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and goes to
  // requireDirectory. A path that is really missing skips the check, because init may create it.
  if (fs::exists(fs::symlink_status(dir, ec)) && !requireDirectory(dir, context.err)) {
    return kExitProblems;
  }
  // Empty files are what the program leaves in a folder without data: no reader's work.
  const WriteOutcome outcome = writeFilesSafely(dir, outputs, command.has("--force"), true);
  if (!outcome.written) {
    printReport(outcome, context.err);
    if (outcome.onlyExisting) {
      context.err << "tolvenar-data: --force replaces splift.pas and readings (never marker)\n";
    }
    return kExitProblems;
  }
  printRemoved(outcome.removed, context.out);
  for (const OutputFile& file : outputs) {
    context.out << "wrote " << shown(dir / file.name) << " (" << file.bytes.size() << " bytes)\n";
  }
  context.out << (planName == "whole"
                      ? "plan: the whole Bible in a year\n"
                      : "plan: two readings a day, the Old Testament and the Psalms with the New "
                        "Testament\n")
              << "next: cd " << shellWord(dir.string()) << " && tolvenar\n";
  return kExitOk;
}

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
  // A start-up stop ends the report here, before the marker and plan are interpreted.
  if (const std::optional<StartupStop> stop = firstStartupStop(folder)) {
    out << stop->line() << '\n';
    return kExitProblems;
  }
  const DataFiles files = dataFilesOf(folder);
  // A folder with neither data file is no reading folder at all: say so, and what sets it up.
  auto bare = [](const std::optional<std::string>& bytes) { return !bytes || bytes->empty(); };
  // Both must be missing or empty. If just one is, the report goes on and names the gap under the
  // next reading or today's heading.
  if (bare(files.days) && bare(files.readings)) {
    out << *notSetUp(dir, files, true, ", so tolvenar would report missing data") << '\n';
    return kExitProblems;
  }
  // Remembers a problem while the report continues, so one run can show several; the exit code is
  // settled at the end.
  bool good = true;
  const MarkerReading marker = readMarker(files.marker);
  // Damage has to be tested first: readMarker leaves lastRead at 0 for a damaged marker, which
  // would otherwise be reported as nothing marked.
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
  // This note and the refusal below are informative and leave the exit code alone.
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
    // With 366 marked and a plan of 300 days, the next day is 1 and progress is 300 of 300, or
    // 100%. With 5 marked of 366, 500 / 366 rounds down to 1%.
    out << "next reading: plan day " << marker.next << " of " << length << ": " << *reading << '\n'
        << "progress: " << read << " of " << length << " plan days read (" << percent(read, length)
        << "%)\n";
  }
  // An unusable clock date ends the report without counting as a problem itself; earlier findings
  // still decide the exit code.
  const std::optional<CivilDate> today = parseClockDate(context.environment.today);
  if (!today) {
    out << "today: the clock does not give a date from " << kFirstYear << " to " << kLastYear
        << "; tolvenar will ask for the date\n";
    return good ? kExitOk : kExitProblems;
  }
  const int dayOfYear = setProgramDay(*today, marker.next);
  out << "today: " << isoText(*today) << ", day " << dayOfYear << " of the year";
  // Day 69 selects the 69th record. recordOf pads to full length with code 0, so the heading can
  // be cut out even when the file is short or missing. The heading is a view into this string,
  // which must outlive it.
  const std::string record = recordOf(files.days, dayOfYear, kDayRecordLength);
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

int runMark(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  const std::string& given = command.operands[1];
  // Characters are checked before conversion, so a sign, a space or a trailing letter as in 5x is
  // a usage error.
  const std::optional<int> planDay =
      given.find_first_not_of("0123456789") == std::string::npos ? number(given) : std::nullopt;
  if (!planDay || *planDay > kRecordCount) {
    return usageError("the plan day must be a number from 0 to " + std::to_string(kRecordCount) +
                          ", not '" + given + "'",
                      "mark", context.err);
  }
  if (!requireDirectory(dir, context.err)) {
    return kExitProblems;
  }
  // Zero means unmark: the marker is removed, not rewritten, and the readings are not consulted.
  if (*planDay == 0) {
    // Every spelling goes: tolvenar would take the next one that differs only in letter case.
    std::string removed;
    // Probes again after each removal until no entry is found. Absent leaves the loop, and Refused
    // returns.
    for (;;) {
      const std::string entry = platform::probeRecordFile(dir.string(), kMarkerFileName, 0).entry;
      std::string error;
      std::vector<std::string> leftovers;
      const Removal removal =
          entry.empty() ? Removal::Absent : removeRegularFile(dir, entry, error, leftovers);
      printRemoved(leftovers, context.out);
      if (removal == Removal::Removed) {
        removed += (removed.empty() ? "" : " and ") + shown(dir / entry);
        continue;
      }
      // Earlier removals cannot be undone, so they are reported before the error, which then says
      // nothing more was changed.
      if (removal == Removal::Refused) {
        if (!removed.empty()) {
          context.out << "removed " << removed << '\n';
        }
        context.err << "tolvenar-data: " << shown(dir / entry) << ": " << error
                    << "\ntolvenar-data: " << (removed.empty() ? "nothing" : "nothing more")
                    << " changed\n";
        return kExitProblems;
      }
      break;
    }
    if (removed.empty()) {
      context.out << "nothing marked (no " << shown(dir / kMarkerFileName)
                  << "); tolvenar starts at plan day 1\n";
    } else {
      context.out << "removed " << removed << "; tolvenar starts at plan day 1\n";
    }
    return kExitOk;
  }
  // Marking must not lead the program to a plan day it cannot show.
  const Folder folder = readFolder(dir);
  const FolderFile& readings = folder.readings;
  // The plan wraps: marking 366 leads to day 1, marking 5 leads to day 6.
  const int next = *planDay == kRecordCount ? 1 : *planDay + 1;
  const std::optional<std::string> reading =
      readings.bytes ? readingOf(readings.bytes, next) : std::nullopt;
  // A start-up stop on the readings file is reported ahead of a missing reading, as the more
  // specific cause.
  if (const std::optional<StartupStop> stop = startupStop(folder, readings)) {
    context.err << "tolvenar-data: " << stop->line() << "\ntolvenar-data: nothing written\n";
    return kExitProblems;
  }
  // The reasons are tried in order: a read error, then no file, then a plan too short for the next
  // day. Past this point the reading is known to exist, and the closing message relies on that.
  if (!reading) {
    context.err << "tolvenar-data: " << folder.path(readings) << ": "
                << (!readings.unreadable.empty() ? readings.unreadable
                    : !readings.bytes            ? std::string("not found")
                                                 : "does not hold plan day " + std::to_string(next))
                << "; tolvenar would report missing data after this mark\n"
                << "tolvenar-data: nothing written\n";
    return kExitProblems;
  }
  // The marker tolvenar takes, in whatever spelling it is found.
  const std::string markerName =
      folder.marker.probe.entry.empty() ? kMarkerFileName : folder.marker.probe.entry;
  // Passing true lets an existing marker be replaced without asking for --force. For plan day 5
  // the file holds a blank, the digit and two blanks.
  const WriteOutcome outcome =
      writeFilesSafely(dir, {{markerName, data::lastReadPlanDayText(*planDay)}}, true);
  if (!outcome.written) {
    printReport(outcome, context.err);
    return kExitProblems;
  }
  printRemoved(outcome.removed, context.out);
  context.out << "marked plan day " << *planDay << " read; tolvenar starts at plan day " << next
              << ": " << *reading << '\n';
  return kExitOk;
}

}  // namespace datatool
