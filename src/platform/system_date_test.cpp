/*
 * Tests reading, setting and resetting the date, against the C library's local time and fixed
 * tables. A date once set outlives the test that set it, so the fixture resets it before and after
 * each one. The table tests start from a known date or pass a fixed moment, so the day of the run
 * does not matter to them; comparisons with the clock allow for midnight passing.
 */
#include "platform/system_date.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "gtest/gtest.h"
#include "platform/platform_error.h"

namespace platform {
namespace {

// Builds the expected text without getSystemDate. tm_mon counts from 0 and tm_year from 1900, so
// month 2, day 5 and year 100 give 03-05-2000.
std::string localDateFromLibrary() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

class SystemDateTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSystemDate(); }
  void TearDown() override { resetSystemDate(); }
};

TEST_F(SystemDateTest, GivesTheLocalDate) {
  const std::string before = localDateFromLibrary();
  const std::string date = getSystemDate();
  const std::string after = localDateFromLibrary();
  // The clock may pass midnight between the readings.
  EXPECT_TRUE(date == before || date == after) << date;
  EXPECT_EQ(date.size(), 10u);
}

TEST_F(SystemDateTest, SetDateIsGivenForTheRestOfTheRun) {
  setSystemDate("3/5/2000");
  EXPECT_EQ(getSystemDate(), "03-05-2000");
  // Read twice, since reading must not use up the set date.
  EXPECT_EQ(getSystemDate(), "03-05-2000");
  setSystemDate("12-31-1988");
  EXPECT_EQ(getSystemDate(), "12-31-1988");
  resetSystemDate();
  EXPECT_EQ(getSystemDate().size(), 10u);
  EXPECT_NE(getSystemDate(), "12-31-1988");
}

TEST_F(SystemDateTest, ReadsTheDateTextOrRefusesItWithCode5) {
  struct Case {
    std::string text;
    const char* expected;  // nullptr: refused
  };
  // Thirty nines overflow even a 64-bit integer, so these rows need overflow to be refused too.
  const std::string longRun(30, '9');
  // A year of 100 comes out as 2000, counted from 1900 like 88, while 05 would be 1905 and is
  // refused. Characters after the year are ignored, but a blank or quote in front is not.
  const Case cases[] = {
      {"12/25/88", "12-25-1988"},
      {"12-25-2000", "12-25-2000"},
      {"1/5/2000", "01-05-2000"},
      {"12-25-1990", "12-25-1990"},
      {"12/25/90", "12-25-1990"},
      {"12/25-90", "12-25-1990"},
      {"2/29/1988", "02-29-1988"},
      {"2/29/2000", "02-29-2000"},
      {"1/1/80", "01-01-1980"},
      {"12/31/2099", "12-31-2099"},
      {"1/1/100", "01-01-2000"},
      {"12/25/1988xyz", "12-25-1988"},
      {"12/25/1988 and more", "12-25-1988"},
      {"012/0025/01988", "12-25-1988"},
      {std::string(28, '0') + "12/25/88", "12-25-1988"},
      {"2/29/89", nullptr},
      {"2/29/1900", nullptr},
      {"12/25/05", nullptr},
      {"1/1/79", nullptr},
      {"12/31/1979", nullptr},
      {"1/1/2100", nullptr},
      {"13/01/1988", nullptr},
      {"0/10/1988", nullptr},
      {"02/30/1988", nullptr},
      {"04/31/1988", nullptr},
      {"12/0/1988", nullptr},
      {"12.25.88", nullptr},
      {" 12/25/88", nullptr},
      {"", nullptr},
      {"12", nullptr},
      {"12/", nullptr},
      {"12/25", nullptr},
      {"12/25/", nullptr},
      {"12//25/1988", nullptr},
      {"12/25//1988", nullptr},
      {"\"12/25/88\"", nullptr},
      {"/12/25/88", nullptr},
      {"12/-25/88", nullptr},
      {"268/25/88", nullptr},    // 268 would wrap to 12 in a byte
      {"12/281/88", nullptr},    // 281 would wrap to 25
      {"12/25/67524", nullptr},  // 67524 would wrap to 1988 in 16 bits
      {"12/25/65536", nullptr},
      {longRun + "/25/88", nullptr},
      {"12/" + longRun + "/88", nullptr},
      {"12/25/" + longRun, nullptr},
  };
  for (const Case& c : cases) {
    // No row expects this date, so an accepted text must replace it and a refused one must leave
    // it standing.
    setSystemDate("7/4/1999");
    int code = 0;
    try {
      setSystemDate(c.text);
    } catch (const PlatformError& error) {
      code = error.code;
    }
    if (c.expected != nullptr) {
      EXPECT_EQ(code, 0) << '"' << c.text << '"';
      EXPECT_EQ(getSystemDate(), c.expected) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(code, 5) << '"' << c.text << '"';
      EXPECT_EQ(getSystemDate(), "07-04-1999") << '"' << c.text << '"';
    }
  }
}

// The moment of local noon on a day.
std::time_t localNoon(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Noon keeps the day the same if daylight saving moves the hour.
  local.tm_hour = 12;
  // A negative value leaves it to mktime to find whether daylight saving applies.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// The system keeps 1980 to 2099: a clock outside them is one that was never set.
TEST_F(SystemDateTest, ClockOutsideTheYearsTheSystemKeepsReadsAsUnset) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  // Both edges are tried from each side. 1960 gives a moment before the epoch, and the year 10000
  // would not fit four digits.
  const Case cases[] = {
      {1980, 1, 1, "01-01-1980"},   {1987, 12, 31, "12-31-1987"}, {2000, 2, 29, "02-29-2000"},
      {2099, 12, 31, "12-31-2099"}, {2100, 1, 1, "01-01-1980"},   {2100, 3, 1, "01-01-1980"},
      {1979, 12, 31, "01-01-1980"}, {1970, 1, 2, "01-01-1980"},   {1960, 6, 15, "01-01-1980"},
      {10000, 1, 1, "01-01-1980"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(systemDateAt(localNoon(c.year, c.month, c.day)), c.text) << c.year;
  }
}

TEST_F(SystemDateTest, RefusedTextLeavesTheClockDateInForce) {
  // SetUp has cleared any set date, so this is the clock's; the table above tries refusal only
  // over a set date.
  const std::string before = getSystemDate();
  EXPECT_THROW(setSystemDate("2/29/89"), PlatformError);
  const std::string after = getSystemDate();
  EXPECT_TRUE(after == before || after == localDateFromLibrary()) << after;
}

}  // namespace
}  // namespace platform
