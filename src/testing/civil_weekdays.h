// Test support: the standard library's calendar as a second opinion on the program's.
#pragma once

#include <array>

namespace testing_support {

// English weekday names by the civil calendar's encoding (std::chrono::weekday::c_encoding),
// 0 = Sunday.
inline constexpr std::array<const char*, 7> kCivilWeekdayNames{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace testing_support
