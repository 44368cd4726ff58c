#include "tolvenar_data/check.h"

#include "data/data_files.h"
#include "platform/console.h"
#include "tolvenar_data/records.h"

namespace datatool {
namespace {

struct Checker {
  CheckReport report;

  void finding(const char* file, int record, std::string message) {
    report.findings.push_back({file, 0, 0, record, std::move(message)});
  }
  void note(const char* file, const std::string& message) {
    report.notes.push_back(std::string(file) + ": " + message);
  }

  // Length, record count and the records missing at the end; gives the records to examine.
  int examineLength(const char* file, const std::string& bytes, int length) {
    const std::size_t whole = bytes.size() / length;
    const bool partial = bytes.size() % length != 0;
    const int count = static_cast<int>(whole) + (partial ? 1 : 0);
    note(file, std::to_string(count) + (count == 1 ? " record" : " records") + " of " +
                   std::to_string(length) + " bytes");
    if (partial) {
      finding(file, 0,
              "the file is " + std::to_string(bytes.size()) +
                  " bytes long, not a whole number of " + std::to_string(length) +
                  "-byte records; record " + std::to_string(count) +
                  " is incomplete and its missing bytes read as code 0");
    }
    if (count < kRecordCount) {
      finding(file, 0,
              (count + 1 == kRecordCount ? "record " + std::to_string(kRecordCount) + " is"
                                         : "records " + std::to_string(count + 1) + "-" +
                                               std::to_string(kRecordCount) + " are") +
                  " missing; the program reports missing data when it reaches them");
    } else if (count > kRecordCount) {
      note(file, "records after " + std::to_string(kRecordCount) + " are never read");
    }
    return count < kRecordCount ? count : kRecordCount;
  }

  void examineCodes(const char* file, int record, std::string_view field, const char* what) {
    for (std::size_t i = 0; i < field.size(); ++i) {
      const auto code = static_cast<std::uint8_t>(field[i]);
      if (platform::isControlCode(code)) {
        finding(file, record,
                std::string(what) + " position " + std::to_string(i + 1) + " holds code " +
                    std::to_string(code) + ", which acts on the screen as a control code");
      }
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
      std::string record = bytes->substr((n - 1) * kDayRecordLength, kDayRecordLength);
      record.resize(kDayRecordLength, '\0');  // bytes past the end read as code 0
      const std::string_view text = std::string_view(record).substr(0, kTextWidth);
      std::string_view heading = std::string_view(record).substr(kTextWidth);
      if (isAbsentField(heading)) {
        finding(kDayFileName, n,
                "absent: code 0 among the first three heading characters; the program reports "
                "missing data on this day");
        continue;
      }
      if (const std::optional<int> mark = highlightMarkPosition(heading)) {
        for (char c : heading.substr(*mark)) {
          if (c != ' ') {
            finding(kDayFileName, n,
                    "the heading goes on after its highlight mark at position " +
                        std::to_string(*mark) + "; that part is never shown");
            break;
          }
        }
        heading = heading.substr(0, *mark - 1);
      }
      examineCodes(kDayFileName, n, heading, "heading");
      examineCodes(kDayFileName, n, text, "text");
      const TextSplit split = splitDayText(text);
      int previous = 0;
      for (int k = 0; k < 3; ++k) {
        if (!split.windowHasBlank[k]) {
          finding(kDayFileName, n,
                  "text positions " + std::to_string(previous + 1) + "-" +
                      std::to_string(previous + kLineWidth) + " hold no blank, so line " +
                      std::to_string(k + 1) + " has no place to break");
        }
        previous = split.breaks[k];
      }
      if (split.fourthLineLength > kLineWidth) {
        finding(kDayFileName, n,
                "the fourth text line is " + std::to_string(split.fourthLineLength) +
                    " characters long and runs past the frame");
      }
    }
  }

  // Gives the number of records the program can read from the file, -1 when it is absent.
  int examineReadings(const std::optional<std::string>& bytes) {
    if (!bytes) {
      finding(kReadingFileName, 0,
              "not found; the program would create it empty and report missing data");
      return -1;
    }
    const int count = examineLength(kReadingFileName, *bytes, kReadingRecordLength);
    for (int n = 1; n <= count; ++n) {
      std::string record = bytes->substr((n - 1) * kReadingRecordLength, kReadingRecordLength);
      record.resize(kReadingRecordLength, '\0');
      if (isAbsentField(record)) {
        finding(kReadingFileName, n,
                "absent: code 0 among the first three characters; the program reports missing "
                "data on this plan day");
        continue;
      }
      examineCodes(kReadingFileName, n, record, "reading");
    }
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
    if (bytes->size() % kMarkerRecordLength != 0) {
      finding(kMarkerFileName, 0,
              "the file is " + std::to_string(bytes->size()) +
                  " bytes long, not a whole number of 4-byte records");
    } else if (bytes->size() > static_cast<std::size_t>(kMarkerRecordLength)) {
      note(kMarkerFileName, "only the first of its records is read");
    }
    std::string field = bytes->substr(0, kMarkerRecordLength);
    field.resize(kMarkerRecordLength, '\0');
    if (field[0] == '\0') {
      note(kMarkerFileName, "nothing marked yet; the plan starts at plan day 1");
      return;
    }
    // The program's own loading. Plan day 1 follows only a marked 366; any other field that
    // leads there holds something the program never writes, so the file is damaged.
    const int next = data::planDayAfter(field);
    if (next == 1 && field != data::lastReadPlanDayText(kRecordCount)) {
      finding(kMarkerFileName, 1,
              "holds a number the program never writes; the program starts again at plan day 1");
      return;
    }
    note(kMarkerFileName, "last plan day marked read " +
                              std::to_string(next == 1 ? kRecordCount : next - 1) +
                              "; the program starts at plan day " + std::to_string(next));
    if (readingCount >= 0 && next > readingCount) {
      finding(kMarkerFileName, 1,
              "plan day " + std::to_string(next) + " is beyond the readings in \"readings\"");
    }
  }
};

}  // namespace

CheckReport checkDataFiles(const DataFiles& files) {
  Checker checker;
  checker.examineDays(files.days);
  const int readingCount = checker.examineReadings(files.readings);
  checker.examineMarker(files.marker, readingCount);
  return std::move(checker.report);
}

}  // namespace datatool
