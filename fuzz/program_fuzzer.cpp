// The whole program on the scripted console, with any data files and any keys. Parts: the date
// (a text for the system date; one that is refused gives 03-01-1996), "splift.pas", "readings",
// "marker" (a missing part is an absent file), the keys (a code 0 and the next byte are one
// extended key), and flags (bit 0: a monochrome display; bit 1: all keys typed at once).
//
// Every run ends through the program's own ending with the terminal given back; no frame holds a
// code that is performed instead of shown; the data files are never written and "marker" only by
// Ins, with a field the check accepts; and the data tool agrees with what is shown: the first
// screen is the missing-data report exactly when today's records are absent, and a day screen of
// a record the check finds nothing wrong with shows it whole inside an unbroken frame.
#include <chrono>
#include <cstdint>
#include <string>

#include "data/data_files.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/scripted_backend.h"
#include "platform/system_date.h"
#include "shell/shell.h"
#include "testing/fixtures.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace {

bool wholeRecordIn(const std::optional<std::string>& file, int n, int length) {
  return file && static_cast<std::size_t>(n) * static_cast<std::size_t>(length) <= file->size();
}

bool mentions(const datatool::Problem& finding, std::string_view piece) {
  return finding.message.find(piece) != std::string::npos;
}

int dayOfYear(const std::string& date) {
  using namespace std::chrono;
  const year_month_day day{year(std::stoi(date.substr(6, 4))),
                           month(static_cast<unsigned>(std::stoi(date.substr(0, 2)))),
                           std::chrono::day(static_cast<unsigned>(std::stoi(date.substr(3, 2))))};
  const year_month_day first{day.year(), January, std::chrono::day(1)};
  return static_cast<int>((sys_days(day) - sys_days(first)).count()) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 6);
  const std::optional<std::string>& days = parts[1];
  const std::optional<std::string>& readings = parts[2];
  const std::optional<std::string>& marker = parts[3];
  const std::string keyBytes = parts[4].value_or("");
  const int flags = parts[5] && !parts[5]->empty() ? static_cast<std::uint8_t>((*parts[5])[0]) : 0;
  fuzz::placeFile(data::DayFileName, days);
  fuzz::placeFile(data::ReadingFileName, readings);
  fuzz::placeFile(data::MarkerFileName, marker);

  std::string date = "03-01-1996";
  try {
    platform::resetSystemDate();
    platform::setSystemDate(parts[0].value_or(""));
    date = platform::getSystemDate();
  } catch (const platform::PlatformError&) {
  }

  const std::vector<platform::KeyCode> keys = fuzz::keysFrom(keyBytes);
  platform::ScriptedBackend backend((flags & 1) == 0);
  if ((flags & 2) != 0) {
    backend.typeBatchWhenWaiting(keys);
  } else {
    backend.typeWhenWaiting(keys);
  }
  int status = -1;
  try {
    status = testing_support::runProgram(backend, date);
  } catch (const platform::PlatformError& error) {
    fuzz::fail("a failure escaped the program: error " + std::to_string(error.code));
  }
  FUZZ_EXPECT(status == 0 || status == 1 || status == 129,
              "the program ended with status " + std::to_string(status));
  FUZZ_EXPECT(backend.restored(), "the terminal was not given back");

  for (const platform::Grid& frame : backend.frames()) {
    fuzz::expectDrawableGrid(frame);
  }

  // The data files are only read.
  for (const auto& [name, before] :
       {std::pair{data::DayFileName, days}, std::pair{data::ReadingFileName, readings}}) {
    const std::optional<std::string> after = fuzz::readFile(name);
    FUZZ_EXPECT(after == before || (!before && after && after->empty()),
                std::string(name) + " was changed");
  }
  // "marker" changes only by Ins, and then begins with a field the program itself writes.
  const std::optional<std::string> markerAfter = fuzz::readFile(data::MarkerFileName);
  bool insPressed = false;
  for (const platform::KeyCode& key : keys) {
    insPressed = insPressed || key == platform::extendedKey(platform::kScanIns);
  }
  if (markerAfter != marker && !(marker && marker->empty() && !markerAfter)) {
    FUZZ_EXPECT(insPressed, "marker changed without Ins");
    FUZZ_EXPECT(markerAfter.has_value() && markerAfter->size() >= 4, "marker written short");
    const int next = data::planDayAfter(markerAfter->substr(0, 4));
    const int marked = next == 1 ? datatool::kRecordCount : next - 1;
    FUZZ_EXPECT(markerAfter->substr(0, 4) == data::lastReadPlanDayText(marked),
                "marker holds a field the program never writes: " + fuzz::printable(*markerAfter));
  }

  const datatool::CheckReport report = datatool::checkDataFiles({days, readings, marker});
  // A control code in any record may move the cursor anywhere and write anything, even what
  // looks like another screen; the screens are compared only when the check finds none.
  bool garbled = false;
  for (const datatool::Problem& finding : report.findings) {
    garbled = garbled || mentions(finding, "control code");
  }
  if (garbled) {
    return 0;
  }
  // Record n is whole in the file and the check finds nothing wrong with it.
  auto soundRecord = [&](const std::optional<std::string>& file, const char* name, int length,
                         int n) {
    if (!wholeRecordIn(file, n, length)) {
      return false;
    }
    for (const datatool::Problem& finding : report.findings) {
      if (finding.file == name && finding.record == n) {
        return false;
      }
    }
    return true;
  };
  auto soundDay = [&](int n) {
    return soundRecord(days, datatool::kDayFileName, datatool::kDayRecordLength, n);
  };

  // The first screen after the title: today's day screen, or the report when its records are
  // absent. A clock before 1988 asks for the date first, so that case is left to the date line.
  const int today = dayOfYear(date);
  const int planDay =
      data::planDayAfter(datatool::recordOf(marker, 1, datatool::kMarkerRecordLength));
  const std::string dayRecord = datatool::recordOf(days, today, datatool::kDayRecordLength);
  const std::string readingRecord =
      datatool::recordOf(readings, planDay, datatool::kReadingRecordLength);
  const bool absent =
      datatool::isAbsentField(std::string_view(dayRecord).substr(datatool::kTextWidth)) ||
      datatool::isAbsentField(readingRecord);
  const platform::Grid* first = nullptr;
  for (const platform::Grid& frame : backend.frames()) {
    if (fuzz::looksLikeDayScreen(frame) || fuzz::showsMissingDataReport(frame)) {
      first = &frame;
      break;
    }
  }
  if (std::stoi(date.substr(6, 4)) >= 1988) {
    FUZZ_EXPECT(first != nullptr, "neither a day screen nor the missing-data report was shown");
    FUZZ_EXPECT(fuzz::showsMissingDataReport(*first) == absent,
                absent ? "today's records are absent but a day screen was shown"
                       : "the missing-data report for records that are there");
    if (!absent) {
      FUZZ_EXPECT(fuzz::shownDayNumber(*first) == today, "the first screen is not today's");
      if (soundDay(today) && soundRecord(readings, datatool::kReadingFileName,
                                         datatool::kReadingRecordLength, planDay)) {
        fuzz::expectFaithfulDayScreen(*first, {dayRecord, readingRecord, today});
      }
    }
  }
  // Every later day screen of a sound record shows it whole.
  for (const platform::Grid& frame : backend.frames()) {
    const int shown = fuzz::shownDayNumber(frame);
    if (fuzz::looksLikeDayScreen(frame) && shown >= 1 && shown <= datatool::kRecordCount &&
        soundDay(shown)) {
      fuzz::expectFaithfulDayScreen(
          frame,
          {datatool::recordOf(days, shown, datatool::kDayRecordLength), std::nullopt, shown});
    }
  }
  return 0;
}
