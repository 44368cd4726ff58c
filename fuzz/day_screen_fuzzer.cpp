// The day screen with any day record and reading record, on any day the calendar can show. Parts:
// the day record (200 bytes; a shorter one reads as if filled with code 0, as past a file's end),
// the reading record (20 bytes), and the day: two bytes day of the year, two bytes plan day, then
// month, day of the month, weekday, flags (bit 0 today, bit 1 monochrome) and year.
//
// The grid is bounds-checked (the build asserts on every container index), and the data tool's
// check must agree with what is shown: an absent record stops the drawing as missing data, and a
// record it finds nothing wrong with is shown whole inside an unbroken frame.
#include <algorithm>
#include <cstdint>
#include <string>

#include "calendar/calendar.h"
#include "data/data_files.h"
#include "fuzz_support.h"
#include "platform/platform_error.h"
#include "platform/record_file.h"
#include "platform/scripted_backend.h"
#include "screen/day_screen.h"
#include "shell/shell.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/records.h"

namespace {

constexpr int kRecords = datatool::kRecordCount;

std::string fieldOf(std::string_view text, std::size_t width, char fill) {
  std::string field(text.substr(0, width));
  field.resize(width, fill);
  return field;
}

int byteAt(const std::string& bytes, std::size_t i) {
  return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

// Whether a finding says `piece`, anywhere or, with `leading`, as its first words.
bool hasFinding(const std::vector<datatool::Problem>& findings, std::string_view piece,
                bool leading = false) {
  for (const datatool::Problem& finding : findings) {
    if (leading ? finding.message.starts_with(piece)
                : finding.message.find(piece) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 3);
  const std::string dayRecord = fieldOf(parts[0].value_or(""), datatool::kDayRecordLength, '\0');
  const std::string readingRecord =
      fieldOf(parts[1].value_or(""), datatool::kReadingRecordLength, '\0');
  const std::string params = parts[2].value_or("");

  const int dayOfYear = 1 + (byteAt(params, 0) << 8 | byteAt(params, 1)) % kRecords;
  const int planDay = 1 + (byteAt(params, 2) << 8 | byteAt(params, 3)) % kRecords;
  const int month = 1 + byteAt(params, 4) % 12;
  const int dayOfMonth = 1 + byteAt(params, 5) % 31;
  const int weekday = byteAt(params, 6) % 7;
  const int flags = byteAt(params, 7);
  const int year = 1988 + byteAt(params, 8) % 112;

  // Only the shown records are read; the ones before them are absent, which keeps the check quick.
  const std::string days =
      std::string(static_cast<std::size_t>(dayOfYear - 1) * datatool::kDayRecordLength, '\0') +
      dayRecord;
  const std::string readings =
      std::string(static_cast<std::size_t>(planDay - 1) * datatool::kReadingRecordLength, '\0') +
      readingRecord;
  fuzz::writeFile(data::DayFileName, days);
  fuzz::writeFile(data::ReadingFileName, readings);

  shell::resetProgramState();
  platform::console().reset();
  platform::ScriptedBackend backend((flags & 2) == 0);
  platform::console().attach(backend);

  calendar::Today.Year = year;
  calendar::Today.Month = month;
  calendar::Today.DayOfMonth = std::min(dayOfMonth, 28);
  calendar::Today.YearText = std::to_string(year);
  calendar::computeToday();
  calendar::ShownDay.DayOfYear = dayOfYear;
  calendar::ShownDay.DayOfMonth = dayOfMonth;
  calendar::ShownDay.Month = month;
  calendar::ShownDay.WeekdayIndex = weekday;
  calendar::ShownDay.WeekdayName = calendar::WeekdayNames[static_cast<std::size_t>(weekday)];
  calendar::ShownDay.IsToday = flags & 1;
  calendar::ShownDay.PlanDay = planDay;
  platform::console().setTextMode();
  screen::setColourScheme((flags & 2) != 0);

  bool missing = false;
  try {
    data::openDayFile();
    data::openReadingFile();
    missing = screen::drawDayScreen() == screen::Drawing::EntryMissing;
  } catch (const platform::PlatformError& error) {
    fuzz::fail("the day screen raised error " + std::to_string(error.code));
  }
  platform::closeAllFiles();

  const datatool::CheckReport report = datatool::checkDataFiles({days, readings, std::nullopt});
  std::vector<datatool::Problem> dayFindings;
  std::vector<datatool::Problem> readingFindings;
  for (const datatool::Problem& finding : report.findings) {
    if (finding.file == datatool::kDayFileName && finding.record == dayOfYear) {
      dayFindings.push_back(finding);
    } else if (finding.file == datatool::kReadingFileName && finding.record == planDay) {
      readingFindings.push_back(finding);
    }
  }
  // The absent finding itself, not a reading that the finding of a bad reference quotes and
  // that happens to hold the word.
  const bool absent =
      hasFinding(dayFindings, "absent:", true) || hasFinding(readingFindings, "absent:", true);
  FUZZ_EXPECT(missing == absent && (screen::MissingData == 1) == absent,
              absent ? "the check finds a record absent but the program shows it"
                     : "the program finds records missing that the check finds present");
  if (absent) {
    return 0;
  }

  const platform::Grid& grid = platform::console().grid();
  fuzz::expectDrawableGrid(grid);
  fuzz::expectCursorOnScreen(platform::console());
  if (dayFindings.empty() && readingFindings.empty()) {
    fuzz::expectFaithfulDayScreen(grid, {dayRecord, readingRecord, dayOfYear});
    FUZZ_EXPECT(backend.beeps() == 0, "a sound record beeps");
  }
  // A fourth line that the check says runs past the frame does break it: up to 65 characters it
  // reaches the right edge, a longer one does not fit its row and is written across the next.
  const datatool::TextSplit split =
      datatool::splitDayText(std::string_view(dayRecord).substr(0, datatool::kTextWidth));
  // (A line holding frame glyphs of its own could stand in for the cells it overwrites.)
  const std::string fourth = screen::splitDayText(dayRecord.substr(0, datatool::kTextWidth))[3];
  const bool frameGlyphs =
      fourth.find_first_of("\xB3\xB4\xBF\xC0\xC3\xC4\xD7\xD9\xDA") != std::string::npos;
  if (split.fourthLineLength >= 53 && !frameGlyphs && !hasFinding(dayFindings, "code")) {
    // Until every line has a place to break the check names only that.
    FUZZ_EXPECT(hasFinding(dayFindings, "fourth") || hasFinding(dayFindings, "no blank"),
                "a long fourth line the check misses");
    FUZZ_EXPECT(!fuzz::frameWhole(grid),
                "the check reports a fourth line past the frame that the screen does not show");
  }
  return 0;
}
