#include <charconv>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "platform/console.h"
#include "platform/system_date.h"

namespace calendar {

namespace {

// The system clock is taken to be unset when it gives a year before this.
constexpr int kFirstYear = 1988;

int numericValue(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

void askForDate() {
  platform::Console& screen = platform::console();
  screen.clearScreen();
  screen.writeLine("Your clock chip does not seem to be set.");
  screen.writeLine("This program works best if the date is set in a batch file from which");
  screen.writeLine("this program is called.");
  screen.setCursor(10, 1);
  screen.writeLine("Enter today's date in the form mm/dd/yy or in the form");
  const std::string answer = screen.readLine("mm/dd/yyyy for the year 2000 or later ");
  // A refused answer raises code 5 and ends the run through the failure handler: no second try.
  platform::setSystemDate(answer);
  screen.clearScreen();
}

}  // namespace

void acquireToday() {
  for (;;) {
    // "mm-dd-yyyy"
    const std::string date = platform::getSystemDate();
    const std::string_view text(date);
    const std::string_view monthText = text.substr(0, 2);
    const std::string_view dayText = text.substr(3, 2);
    const std::string_view yearText = text.substr(6, 4);
    if (numericValue(yearText) >= kFirstYear) {
      Today.Month = numericValue(monthText);
      Today.DayOfMonth = numericValue(dayText);
      Today.Year = numericValue(yearText);
      Today.YearText = std::string(yearText);
      return;
    }
    askForDate();
  }
}

}  // namespace calendar
