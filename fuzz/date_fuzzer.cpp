// The date text and the date line. Parts: a date text given to setSystemDate, and the keys typed
// at the date prompt that a clock before 1988 brings up (a code 0 and the next byte are one
// extended key). A date text is accepted exactly when an independent reading of the rule accepts
// it, with the same date, and the date read back reads again as itself; the date line gives the
// date that the typed line, edited as the prompt allows, names. The first eight bytes of the date
// text, taken as a moment, give the date the clock reads then: the local date when it lies in
// 1980..2099, else the first day of 1980, as an unset clock reads.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "calendar/calendar.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/scripted_backend.h"
#include "platform/system_date.h"
#include "shell/shell.h"

namespace {

struct Date {
  int month = 0;
  int day = 0;
  int year = 0;
  bool operator==(const Date&) const = default;
};

// Month, separator, day, separator, year; "-" or "/"; month and day at most 255; a year below 256
// is in the 1900s; anything after the year is ignored; a real date of 1980..2099.
std::optional<Date> referenceDate(std::string_view text) {
  std::size_t pos = 0;
  auto number = [&](unsigned long long limit) -> std::optional<unsigned long long> {
    const std::size_t start = pos;
    unsigned long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = std::min(value * 10 + static_cast<unsigned>(text[pos] - '0'), limit + 1);
      ++pos;
    }
    if (pos == start || value > limit) {
      return std::nullopt;
    }
    return value;
  };
  auto separator = [&] {
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '/')) {
      ++pos;
      return true;
    }
    return false;
  };
  const auto month = number(255);
  if (!month || !separator()) {
    return std::nullopt;
  }
  const auto day = number(255);
  if (!day || !separator()) {
    return std::nullopt;
  }
  auto year = number(1000000);
  if (!year) {
    return std::nullopt;
  }
  if (*year < 256) {
    *year += 1900;
  }
  if (*year < 1980 || *year > 2099) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) {
    return std::nullopt;
  }
  return Date{static_cast<int>(*month), static_cast<int>(*day), static_cast<int>(*year)};
}

Date systemDate() {
  const std::string text = platform::getSystemDate();
  FUZZ_EXPECT(text.size() == 10 && text[2] == '-' && text[5] == '-',
              "system date not in the form mm-dd-yyyy: " + fuzz::printable(text));
  return Date{std::stoi(text.substr(0, 2)), std::stoi(text.substr(3, 2)),
              std::stoi(text.substr(6, 4))};
}

std::optional<Date> setDate(std::string_view text) {
  try {
    platform::setSystemDate(text);
  } catch (const platform::PlatformError& error) {
    FUZZ_EXPECT(error.code == 5, "a refused date raises " + std::to_string(error.code));
    return std::nullopt;
  }
  return systemDate();
}

void checkClockMoment(std::string_view bytes) {
  std::int64_t value = 0;
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  const auto moment = static_cast<std::time_t>(value);
  std::tm local{};
  const bool known = moment != static_cast<std::time_t>(-1) && localtime_r(&moment, &local);
  std::string text;
  try {
    text = platform::systemDateAt(moment);
  } catch (const platform::PlatformError& error) {
    FUZZ_EXPECT(!known && error.code == 51, "a clock moment raised " + std::to_string(error.code));
    return;
  }
  FUZZ_EXPECT(known, "a moment with no local date gave " + fuzz::printable(text));
  const long year = static_cast<long>(local.tm_year) + 1900;
  char wanted[32] = "01-01-1980";
  if (year >= 1980 && year <= 2099) {
    std::snprintf(wanted, sizeof wanted, "%02d-%02d-%04ld", local.tm_mon + 1, local.tm_mday, year);
  }
  FUZZ_EXPECT(text == wanted, "the clock at a moment of the year " + std::to_string(year) +
                                  " reads " + fuzz::printable(text));
}

void checkDateText(std::string_view text) {
  platform::resetSystemDate();
  platform::setSystemDate("06-15-1990");
  const std::optional<Date> wanted = referenceDate(text);
  const std::optional<Date> got = setDate(text);
  FUZZ_EXPECT(got == wanted, "date text \"" + fuzz::printable(text) + "\" read as " +
                                 (got ? "a date" : "refused") + ", the rule says " +
                                 (wanted ? "a date" : "refused"));
  if (!got) {
    FUZZ_EXPECT((systemDate() == Date{6, 15, 1990}), "a refused date changed the date");
    return;
  }
  // The text the program reads back is itself a date text for the same date.
  FUZZ_EXPECT(setDate(platform::getSystemDate()) == got, "the date read back reads differently");
}

// What the prompt gives for these keys: printable characters are kept (up to 255), Backspace and
// Left take the last one back, Esc clears the line, Enter ends it; then the first item: up to a
// comma, or a quoted item with its opening quote.
struct Entry {
  std::string answer;
  std::size_t keysUsed = 0;
};
std::optional<Entry> referenceLine(const std::vector<platform::KeyCode>& keys, std::size_t from) {
  std::string line;
  for (std::size_t i = from; i < keys.size(); ++i) {
    const platform::KeyCode& key = keys[i];
    if (key.size() == 2) {
      if (static_cast<std::uint8_t>(key[1]) == platform::kScanLeft && !line.empty()) {
        line.pop_back();
      }
      continue;
    }
    const auto code = static_cast<std::uint8_t>(key[0]);
    if (code == 13) {
      const std::size_t start = line.find_first_not_of(' ');
      Entry entry{"", i + 1 - from};
      if (start == std::string::npos) {
        return entry;
      }
      if (line[start] == '"') {
        const std::size_t close = line.find('"', start + 1);
        entry.answer = close == start + 1
                           ? ""
                           : line.substr(start, close == std::string::npos ? std::string::npos
                                                                           : close - start + 1);
      } else {
        entry.answer = line.substr(start, line.find(',', start) - start);
      }
      return entry;
    }
    if (code >= 32 && code <= 126) {
      if (line.size() < 255) {
        line.push_back(static_cast<char>(code));
      }
    } else if (code == 8 && !line.empty()) {
      line.pop_back();
    } else if (code == 27) {
      line.clear();
    }
  }
  return std::nullopt;
}

void checkDateLine(std::string_view typed) {
  const std::vector<platform::KeyCode> keys = fuzz::keysFrom(typed);
  shell::resetProgramState();
  platform::resetSystemDate();
  platform::setSystemDate("06-15-1985");  // a clock taken to be unset
  platform::console().reset();
  platform::ScriptedBackend backend;
  backend.typeWhenWaiting(keys);
  platform::console().attach(backend);
  platform::console().setTextMode();

  // The model's outcome: prompts until a date of 1988 or later, a refused answer, or no more keys.
  enum class End { Date, Refused, NoKeys } wanted = End::NoKeys;
  std::optional<Date> wantedDate;
  for (std::size_t used = 0;;) {
    const std::optional<Entry> entry = referenceLine(keys, used);
    if (!entry) {
      break;
    }
    used += entry->keysUsed;
    wantedDate = referenceDate(entry->answer);
    if (!wantedDate) {
      wanted = End::Refused;
      break;
    }
    if (wantedDate->year >= 1988) {
      wanted = End::Date;
      break;
    }
  }

  End got = End::Date;
  try {
    calendar::acquireToday();
  } catch (const platform::PlatformError& error) {
    FUZZ_EXPECT(error.code == 5, "the date line raised " + std::to_string(error.code));
    got = End::Refused;
  } catch (const platform::ProgramEnd& end) {
    FUZZ_EXPECT(end.status == 129, "running out of keys ended with " + std::to_string(end.status));
    got = End::NoKeys;
  }
  FUZZ_EXPECT(got == wanted, "the date line ended otherwise than its keys say");
  if (got == End::Date) {
    const Date today{calendar::Today.Month, calendar::Today.DayOfMonth, calendar::Today.Year};
    FUZZ_EXPECT(today == *wantedDate, "the date line gave another date than was typed");
    FUZZ_EXPECT(calendar::Today.YearText == std::to_string(today.year), "year text differs");
  }
  for (const platform::Grid& frame : backend.frames()) {
    fuzz::expectDrawableGrid(frame);
  }
  fuzz::expectCursorOnScreen(platform::console());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 2);
  checkDateText(parts[0].value_or(""));
  checkClockMoment(parts[0].value_or(""));
  if (parts[1]) {
    checkDateLine(*parts[1]);
  }
  return 0;
}
