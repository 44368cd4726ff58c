// The three data files: their record layouts and the rules every reader applies.
#pragma once

#include <string>
#include <string_view>

namespace data {

// File numbers under which the files are opened.
constexpr int DayFile = 1;
constexpr int ReadingFile = 2;
constexpr int MarkerFile = 3;

// Names (in the current directory) and record layouts.
constexpr const char* DayFileName = "splift.pas";
constexpr const char* ReadingFileName = "readings";
constexpr const char* MarkerFileName = "marker";
constexpr int DayTextWidth = 160;
constexpr int DayHeadingWidth = 40;
constexpr int DayRecordLength = DayTextWidth + DayHeadingWidth;
constexpr int ReadingRecordLength = 20;
constexpr int MarkerRecordLength = 4;
// A "*" marks the day as highlighted only within heading positions 1..20.
constexpr int HighlightReach = 20;
// Days of a leap year, and so the records a complete file holds; also the last plan day.
constexpr int LastPlanDay = 366;

struct DayEntry {
  std::string DayText;     // 160 characters
  std::string DayHeading;  // 40 characters
};

struct ReadingEntry {
  std::string ReadingRef;  // 20 characters
};

struct ShownHeading {
  std::string text;
  bool Highlighted = false;
};

// Open "splift.pas" and "readings" for the whole run, with their field layouts.
void openDayFile();
void openReadingFile();

DayEntry readDayEntry(int dayOfYear);
ReadingEntry readReadingEntry(int planDay);

// True when any of the first three characters of the field has code 0.
bool isAbsentRecord(std::string_view field);
// The heading before the highest "*" within positions 1..20, or the whole heading.
ShownHeading findHighlightMark(std::string_view dayHeading);
// The reference without its trailing blanks.
std::string trimReadingRef(std::string_view readingRef);

// The 4-character text of LastReadPlanDay: " 42 ".
std::string lastReadPlanDayText(int planDay);
// The number LastReadPlanDay holds as it is read: after blanks, a sign and digits, any past 366
// read as 367; 0 when it holds none.
long markedNumber(std::string_view lastReadPlanDay);
// The plan day that follows the marked one; 1 when nothing is marked.
int planDayAfter(std::string_view lastReadPlanDay);

// Sets Today.PlanDay and ShownDay.PlanDay from "marker".
void loadPlanPosition();
// Writes ShownDay.PlanDay to "marker" and makes it Today.PlanDay.
void markReading();

}  // namespace data
