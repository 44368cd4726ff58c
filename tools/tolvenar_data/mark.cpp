// mark: a plan day recorded as read, as the program's Ins records it.
#include <ostream>

#include "data/data_files.h"
#include "platform/record_probe.h"
#include "platform/text.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace datatool {

namespace fs = std::filesystem;

// Handles two requests: plan day 0 removes the marker and returns early, while 1 to kRecordCount
// writes it after checking that the following day can be shown. Usage errors give the result of
// usageError, and everything refused later gives kExitProblems.
int runMark(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  const std::string& given = command.operands[1];
  // The digit test keeps signs, blanks and letters from wholeNumber. An empty operand passes that
  // test, as it holds no wrong character, so it is wholeNumber that has to turn it down.
  const std::optional<int> planDay = given.find_first_not_of("0123456789") == std::string::npos
                                         ? platform::wholeNumber(given, 4)
                                         : std::nullopt;
  if (!planDay || *planDay > kRecordCount) {
    return usageError("the plan day must be a number from 0 to " + std::to_string(kRecordCount) +
                          ", not '" + given + "'",
                      "mark", context.err);
  }
  if (!requireDirectory(dir, context.err)) {
    return kExitProblems;
  }
  // Day 0 is settled before readFolder, so a mark can be cleared even where the readings are
  // missing or too short.
  if (*planDay == 0) {
    // Every spelling goes: tolvenar would take the next one that differs only in letter case.
    std::string removed;
    // Each round probes the folder afresh and goes on only after a removal, so the loop ends once
    // no spelling is left or one is refused.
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
      // Spellings removed in earlier rounds stay removed. They are therefore reported first, and
      // the error then says "nothing more changed" instead of "nothing changed".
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
  // The day after the last wraps to the first: with 366 records, marking 366 leads to day 1, and
  // marking 41 leads to 42.
  const int next = *planDay == kRecordCount ? 1 : *planDay + 1;
  const std::optional<std::string> reading =
      readings.bytes ? readingOf(readings.bytes, next) : std::nullopt;
  // A startup stop is reported ahead of a missing reading, although the reading was looked up
  // first.
  if (const std::optional<StartupStop> stop = startupStop(folder, readings)) {
    context.err << "tolvenar-data: " << stop->line() << "\ntolvenar-data: nothing written\n";
    return kExitProblems;
  }
  // The reasons are tried in order: unreadable, not found, then too short. Past this check the
  // reading can be dereferenced in the closing message.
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
