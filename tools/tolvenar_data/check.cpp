/*
 * Turns the bytes of the day, reading and marker records into one CheckReport, with findings for
 * what is wrong and notes for plain facts. A Checker holds the report, and its three examine
 * methods append to it in the order they are called. The readings must come before the marker,
 * because their record count decides whether the marker points past the plan. checkDataFiles works
 * on bytes alone; checkFolder runs the same methods but first adds notes on how the files were
 * found, and skips the examination of a file that would stop the start-up.
 */
#include "tolvenar_data/check.h"

#include "data/data_files.h"
#include "platform/cp437.h"
#include "tolvenar_data/findings.h"
#include "tolvenar_data/folder.h"
#include "tolvenar_data/passage.h"
#include "tolvenar_data/records.h"

namespace datatool {
namespace {

struct Checker {
  CheckReport report;

  // Record 0 marks a finding about the file as a whole; single records are numbered from 1.
  void finding(const char* file, int record, std::string message) {
    report.findings.push_back({file, 0, 0, record, std::move(message)});
  }
  void note(const char* file, const std::string& message) {
    report.notes.push_back(std::string(file) + ": " + message);
  }

  // Length, record count and the records missing at the end; gives the records to examine.
  int examineLength(const char* file, const std::string& bytes, int length) {
    const auto unit = static_cast<std::size_t>(length);
    const std::size_t whole = bytes.size() / unit;
    // An incomplete record at the end counts as one more, so that it is examined too: 73004 bytes
    // at 200 each give 365 whole records, 4 bytes left over and a count of 366.
    const int count = static_cast<int>(whole) + (bytes.size() % unit != 0 ? 1 : 0);
    note(file, std::to_string(count) + (count == 1 ? " record" : " records") + " of " +
                   std::to_string(length) + " bytes");
    if (const std::optional<std::string> partial = partialRecordFinding(bytes.size(), length)) {
      finding(file, 0, *partial);
    }
    // With 365 records the wording is singular, "record 366 is missing"; with 300 it names the
    // range 301-366.
    if (count < kRecordCount) {
      finding(file, 0,
              (count + 1 == kRecordCount ? "record " + std::to_string(kRecordCount) + " is"
                                         : "records " + std::to_string(count + 1) + "-" +
                                               std::to_string(kRecordCount) + " are") +
                  " missing; the program reports missing data when it reaches them");
    } else if (count > kRecordCount) {
      note(file, "records after " + std::to_string(kRecordCount) + " are never read");
    }
    // Capped at kRecordCount, so the callers' loops do not examine records beyond the plan.
    return count < kRecordCount ? count : kRecordCount;
  }

  void findingsOf(const char* file, int record, const Findings& findings) {
    for (const Finding& found : findings) {
      finding(file, record, found.message);
    }
  }

  void examineDays(const std::optional<std::string>& bytes) {
    if (!bytes) {
      finding(kDayFileName, 0,
              "not found; the program would create it empty and report missing data");
      return;
    }
    const int count = examineLength(kDayFileName, *bytes, kDayRecordLength);
    for (int n = 1; n <= count; ++n) {
      // The two views below point into this string, so it has to live as long as they are used.
      // The text comes first in the record and the heading takes the rest.
      const std::string record = recordOf(bytes, n, kDayRecordLength);
      const std::string_view text = std::string_view(record).substr(0, kTextWidth);
      std::string_view heading = std::string_view(record).substr(kTextWidth);
      // Absence is judged by the heading alone. An absent record gets this single finding, and its
      // other bytes are not examined.
      if (isAbsentField(heading)) {
        finding(kDayFileName, n, absentFinding(true));
        continue;
      }
      if (const std::optional<int> mark = highlightMarkPosition(heading)) {
        // Needs the whole heading, since it looks for text behind the mark; the heading is cut
        // only afterwards.
        if (const std::optional<Finding> hidden = hiddenHeadingFinding(heading)) {
          finding(kDayFileName, n, hidden->message);
        }
        // The mark's position counts from 1. In "Note*Text" it is 5, so the first 4 characters,
        // "Note", remain for the control code check.
        heading = heading.substr(0, static_cast<std::size_t>(*mark - 1));
      }
      findingsOf(kDayFileName, n, controlCodeFindings(heading, "heading"));
      findingsOf(kDayFileName, n, controlCodeFindings(text, "text"));
      findingsOf(kDayFileName, n, splitFindings(text));
    }
  }

  // Gives the number of records the program can read from the file, -1 when it is absent.
  int examineReadings(const std::optional<std::string>& bytes) {
    if (!bytes) {
      finding(kReadingFileName, 0,
              "not found; the program would create it empty and report missing data");
      // Not 0, which would mean a file without records and make examineMarker report every plan
      // day as beyond it.
      return -1;
    }
    const int count = examineLength(kReadingFileName, *bytes, kReadingRecordLength);
    for (int n = 1; n <= count; ++n) {
      const std::string record = recordOf(bytes, n, kReadingRecordLength);
      if (isAbsentField(record)) {
        finding(kReadingFileName, n, absentFinding(false));
        continue;
      }
      const Findings controls = controlCodeFindings(record, "reading");
      findingsOf(kReadingFileName, n, controls);
      // What read cannot show, as read would say it; an empty reading is a day without one.
      const std::string reading = platform::cp437TextUtf8(data::trimReadingRef(record));
      // A record with control codes already has its findings, so its reference is not judged as
      // well.
      if (controls.empty() && !reading.empty()) {
        if (const std::string fault = readingFault(n, reading); !fault.empty()) {
          finding(kReadingFileName, n, fault);
        }
      }
    }
    // Absent records are included, since the count tells how far the file reaches and not how many
    // readings are usable.
    return count;
  }

  void examineMarker(const std::optional<std::string>& bytes, int readingCount) {
    if (!bytes) {
      note(kMarkerFileName, "not present; the plan starts at plan day 1");
      return;
    }
    if (bytes->empty()) {
      note(kMarkerFileName, "empty; the program deletes it and starts at plan day 1");
      return;
    }
    // A wrong length does not end the examination: a marker of 2 bytes is reported here and its
    // content is still read below.
    if (bytes->size() % kMarkerRecordLength != 0) {
      finding(kMarkerFileName, 0,
              "the file is " + std::to_string(bytes->size()) +
                  " bytes long, not a whole number of 4-byte records");
    } else if (bytes->size() > static_cast<std::size_t>(kMarkerRecordLength)) {
      note(kMarkerFileName, "only the first of its records is read");
    }
    const MarkerReading marker = readMarker(bytes);
    // The fields lastRead and next are used only once the marker is known not to be damaged.
    if (marker.damaged) {
      finding(kMarkerFileName, 1,
              "holds a number the program never writes; the program starts again at plan day 1");
      return;
    }
    if (marker.lastRead == 0) {
      note(kMarkerFileName, "nothing marked yet; the plan starts at plan day 1");
      return;
    }
    const int next = marker.next;
    note(kMarkerFileName, "last plan day marked read " + std::to_string(marker.lastRead) +
                              "; the program starts at plan day " + std::to_string(next));
    // With 10 readings and day 10 marked, next is 11 and is reported; next equal to the count is
    // still within the plan. A count of -1 skips the comparison, as there are no readings to
    // compare with.
    if (readingCount >= 0 && next > readingCount) {
      finding(kMarkerFileName, 1,
              "plan day " + std::to_string(next) + " is beyond the readings in \"readings\"");
    }
  }
};

}  // namespace

DataFiles dataFilesOf(const Folder& folder) {
  // The values follow the order in which DataFiles declares its members; all three have the same
  // type, so a swap would compile unnoticed.
  return DataFiles{folder.days.bytes, folder.readings.bytes, folder.marker.bytes};
}

CheckReport checkFolder(const Folder& folder) {
  Checker checker;
  for (const FolderFile* file : {&folder.days, &folder.readings, &folder.marker}) {
    for (const std::string& note : lookupNotes(folder, *file)) {
      checker.report.notes.push_back(note);
    }
  }
  // A file that ends the start-up is all there is to say of it.
  auto stopped = [&](const FolderFile& file) {
    // Asking also records the finding, so this is called just once for each file.
    const std::optional<StartupStop> stop = startupStop(folder, file);
    if (stop) {
      checker.finding(file.name.c_str(), 0, stop->text);
    }
    return stop.has_value();
  };
  if (!stopped(folder.days)) {
    checker.examineDays(folder.days.bytes);
  }
  // Stays -1 when the readings stop the start-up, and the marker is then not measured against
  // them.
  int readingCount = -1;
  if (!stopped(folder.readings)) {
    readingCount = checker.examineReadings(folder.readings.bytes);
  }
  if (!stopped(folder.marker)) {
    // When there is such a note it replaces the examination of the marker. The refusal below is
    // asked for in both cases.
    if (const std::optional<std::string> empty = emptyMarkerNote(folder)) {
      checker.note(kMarkerFileName, *empty);
    } else {
      checker.examineMarker(folder.marker.bytes, readingCount);
    }
    if (const std::optional<std::string> refusal = markRefusal(folder)) {
      checker.finding(kMarkerFileName, 0, *refusal);
    }
  }
  // A member of a local variable is not moved by a plain return, so without std::move the report
  // would be copied.
  return std::move(checker.report);
}

CheckReport checkDataFiles(const DataFiles& files) {
  Checker checker;
  checker.examineDays(files.days);
  const int readingCount = checker.examineReadings(files.readings);
  checker.examineMarker(files.marker, readingCount);
  return std::move(checker.report);
}

}  // namespace datatool
