// The "marker" file, whatever it holds. Parts: the file's bytes (no part: no file), then two bytes
// of a plan day to mark. Loading always gives a plan day that has a record, the one the data
// tool's check names; an empty file is removed again and any other is left as it was. Marking
// writes the field the program reads back as the next plan day, and that the check accepts.
#include <cstdint>
#include <string>

#include "calendar/calendar.h"
#include "data/data_files.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "platform/scripted_backend.h"
#include "shell/shell.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/records.h"

namespace {

constexpr int kRecords = datatool::kRecordCount;

// The plan day the check says the program starts at; 0 when it names none.
int startNamedByCheck(const datatool::CheckReport& report) {
  constexpr std::string_view kStart = "the program starts at plan day ";
  constexpr std::string_view kAgain = "starts again at plan day 1";
  for (const std::string& note : report.notes) {
    if (!note.starts_with(datatool::kMarkerFileName)) {
      continue;
    }
    const std::size_t at = note.find(kStart);
    if (at != std::string::npos) {
      return std::stoi(note.substr(at + kStart.size()));
    }
    if (note.find("plan day 1") != std::string::npos) {
      return 1;
    }
  }
  for (const datatool::Problem& finding : report.findings) {
    if (finding.file == datatool::kMarkerFileName &&
        finding.message.find(kAgain) != std::string::npos) {
      return 1;
    }
  }
  return 0;
}

int loadPlanDay() {
  try {
    data::loadPlanPosition();
  } catch (const platform::PlatformError& error) {
    fuzz::fail("loading the marker raised error " + std::to_string(error.code));
  }
  return calendar::Today.PlanDay;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 2);
  const std::optional<std::string>& marker = parts[0];
  fuzz::placeFile(data::MarkerFileName, marker);
  shell::resetProgramState();

  const int planDay = loadPlanDay();
  FUZZ_EXPECT(planDay >= 1 && planDay <= kRecords,
              "plan day " + std::to_string(planDay) + " has no record");
  FUZZ_EXPECT(calendar::ShownDay.PlanDay == planDay, "shown and today's plan day differ");
  std::string field = marker.value_or("").substr(0, datatool::kMarkerRecordLength);
  field.resize(datatool::kMarkerRecordLength, '\0');  // read past the end as code 0
  FUZZ_EXPECT(planDay == data::planDayAfter(field), "loading and the marker rule disagree");

  const std::optional<std::string> after = fuzz::readFile(data::MarkerFileName);
  if (!marker || marker->empty()) {
    FUZZ_EXPECT(!after, "loading leaves an empty or new marker behind");
  } else {
    FUZZ_EXPECT(after == marker, "loading changed the marker");
  }

  const datatool::CheckReport report =
      datatool::checkDataFiles({std::nullopt, std::nullopt, marker});
  const int named = startNamedByCheck(report);
  FUZZ_EXPECT(named == planDay, "the check says the plan starts at " + std::to_string(named) +
                                    ", the program starts at " + std::to_string(planDay));

  // Mark a plan day and read it back.
  const std::string& which = parts[1].value_or("");
  const int wanted = 1 + ((which.size() > 0 ? static_cast<std::uint8_t>(which[0]) : 0) << 8 |
                          (which.size() > 1 ? static_cast<std::uint8_t>(which[1]) : 0)) %
                             kRecords;
  calendar::ShownDay.PlanDay = wanted;
  try {
    data::markReading();
  } catch (const platform::PlatformError& error) {
    fuzz::fail("marking raised error " + std::to_string(error.code));
  }
  const std::optional<std::string> written = fuzz::readFile(data::MarkerFileName);
  FUZZ_EXPECT(written.has_value() && written->substr(0, 4) == data::lastReadPlanDayText(wanted),
              "marking did not write the plan day's field");
  FUZZ_EXPECT(written->size() == std::max<std::size_t>(4, after.value_or("").size()) &&
                  written->substr(4) == after.value_or("").substr(
                                            std::min<std::size_t>(4, after.value_or("").size())),
              "marking changed more than the first record");
  FUZZ_EXPECT(loadPlanDay() == wanted % kRecords + 1, "the marked plan day does not read back");
  const datatool::CheckReport checked =
      datatool::checkDataFiles({std::nullopt, std::nullopt, written});
  // Only the length may be faulted: the program keeps the rest of a longer file as it was.
  for (const datatool::Problem& finding : checked.findings) {
    FUZZ_EXPECT(finding.file != datatool::kMarkerFileName ||
                    finding.message.find("bytes long") != std::string::npos,
                "the check faults a marker the program wrote: " + datatool::formatProblem(finding));
  }
  platform::closeAllFiles();
  return 0;
}
