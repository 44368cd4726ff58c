#include "platform/system_date.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/civil_calendar.h"
#include "platform/platform_error.h"

namespace platform {

namespace {

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};

std::optional<Date>& dateSetThisRun() {
  static std::optional<Date> date;
  return date;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a run of at least one digit at `pos` and gives its value, or nothing when there is no digit
// or the value reaches `limit`. The value is capped while reading so a long run cannot overflow.
std::optional<long> readNumber(std::string_view text, std::size_t& pos, long limit) {
  const std::size_t start = pos;
  long value = 0;
  while (pos < text.size() && isDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    if (value >= limit) {
      value = limit;
    }
    ++pos;
  }
  if (pos == start || value >= limit) {
    return std::nullopt;
  }
  return value;
}

bool skipSeparator(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '/')) {
    ++pos;
    return true;
  }
  return false;
}

// The dates the system keeps: 1980..2099, where every year divisible by 4 is a leap year.
bool isKeptDate(const Date& date) {
  if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12 || date.day < 1) {
    return false;
  }
  return date.day <= daysInMonth(date.month, date.year);
}

std::optional<Date> parseDate(std::string_view text) {
  std::size_t pos = 0;
  std::optional<long> month = readNumber(text, pos, 256);
  if (!month || !skipSeparator(text, pos)) {
    return std::nullopt;
  }
  std::optional<long> day = readNumber(text, pos, 256);
  if (!day || !skipSeparator(text, pos)) {
    return std::nullopt;
  }
  std::optional<long> year = readNumber(text, pos, 65536);
  if (!year) {
    return std::nullopt;
  }
  // Whatever follows the year is ignored.
  Date date{static_cast<int>(*year < 256 ? *year + 1900 : *year), static_cast<int>(*month),
            static_cast<int>(*day)};
  if (!isKeptDate(date)) {
    return std::nullopt;
  }
  return date;
}

// The system date's text, "mm-dd-yyyy".
std::string dateText(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

}  // namespace

std::string systemDateAt(std::time_t moment) {
  std::tm local{};
  if (moment == static_cast<std::time_t>(-1) || localtime_r(&moment, &local) == nullptr) {
    raisePlatformError(kFileSystemFailure);
  }
  Date date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  if (!isKeptDate(date)) {
    // The system keeps the years 1980 to 2099 only: a clock outside them has not been set, and
    // reads as the first day the system keeps, as a clock that was never set does.
    date = Date{1980, 1, 1};
  }
  return dateText(date);
}

std::string getSystemDate() {
  if (const std::optional<Date>& set = dateSetThisRun()) {
    return dateText(*set);
  }
  return systemDateAt(std::time(nullptr));
}

void setSystemDate(std::string_view text) {
  std::optional<Date> date = parseDate(text);
  if (!date) {
    raisePlatformError(kBadArgument);
  }
  // The machine's clock is never changed: that needs privileges and would affect every other user.
  dateSetThisRun() = date;
}

void resetSystemDate() {
  dateSetThisRun().reset();
}

}  // namespace platform
