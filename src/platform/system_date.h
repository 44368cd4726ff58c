// The system date as the program sees it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Today's local date as "mm-dd-yyyy", or the date set by setSystemDate during this run.
std::string getSystemDate();

// Reads month, day and year from the text and makes it the date that getSystemDate gives for the
// rest of the run; a text it cannot read, or a date outside 1980..2099, raises code 5.
void setSystemDate(std::string_view text);

// Forgets a date set by setSystemDate (tests).
void resetSystemDate();

}  // namespace platform
