// The system date as the program sees it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// Today's local date as "mm-dd-yyyy", or the date set by setSystemDate during this run. The
// system keeps the years 1980 to 2099: a clock outside them is one that has not been set, and
// gives 01-01-1980.
std::string getSystemDate();

// The date text the clock gives at `moment`, by the same rule.
std::string systemDateAt(std::time_t moment);

// Reads month, day and year from the text and makes it the date that getSystemDate gives for the
// rest of the run; a text it cannot read, or a date outside 1980..2099, raises code 5.
void setSystemDate(std::string_view text);

// Forgets a date set by setSystemDate (tests).
void resetSystemDate();

}  // namespace platform
