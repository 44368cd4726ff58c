// The calendar rule the program keeps: every year that divides by 4 is a leap year, with no
// century rule (right for every year the program accepts, 1988 to 2099), and the month lengths.
#pragma once

#include <array>

namespace platform {

constexpr bool isLeapYear(int year) {
  return year % 4 == 0;
}

// The number of days of a leap or a common year.
constexpr int yearLength(bool leapYear) {
  return leapYear ? 366 : 365;
}

// The month lengths of a common year, index 1..12.
inline constexpr std::array<int, 13> kCommonMonthLengths{0,  31, 28, 31, 30, 31, 30,
                                                         31, 31, 30, 31, 30, 31};

// The length of `month` (1..12) in `year`.
constexpr int daysInMonth(int month, int year) {
  return month == 2 && isLeapYear(year) ? 29 : kCommonMonthLengths[static_cast<std::size_t>(month)];
}

}  // namespace platform
