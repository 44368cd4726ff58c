// The record layouts of "splift.pas", "readings" and "marker", and the rules by which the
// program reads them: the highlight mark, the absent-record test and the text split.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_files.h"
#include "screen/day_screen.h"

namespace datatool {

// The program's own layouts.
inline constexpr int kDayRecordLength = data::DayRecordLength;
inline constexpr int kTextWidth = data::DayTextWidth;
inline constexpr int kHeadingWidth = data::DayHeadingWidth;
inline constexpr int kReadingRecordLength = data::ReadingRecordLength;
inline constexpr int kMarkerRecordLength = data::MarkerRecordLength;
inline constexpr int kRecordCount = data::LastPlanDay;  // days of a leap year, and plan days
inline constexpr const char* kDayFileName = data::DayFileName;
inline constexpr const char* kReadingFileName = data::ReadingFileName;
inline constexpr const char* kMarkerFileName = data::MarkerFileName;
inline constexpr int kMarkLimit = data::HighlightReach;   // heading positions 1..20
inline constexpr int kLineWidth = screen::TextLineWidth;  // text columns inside the frame

// Record `number` of a file as the program reads it: code 0 for every byte the file lacks.
std::string recordOf(const std::optional<std::string>& file, int number, int length);

// True when any of the first three bytes of `field` is code 0 (or the field is shorter).
bool isAbsentField(std::string_view field);

// The 1-based position of the highlight mark in a 40-character heading: the highest
// position not beyond 20 that holds "*".
std::optional<int> highlightMarkPosition(std::string_view heading);

// How the program breaks a 160-character text into four lines. A window without a blank is
// broken hard at its end so the result still has four lines; `windowHasBlank` tells.
struct TextSplit {
  std::array<int, 3> breaks{};  // 1-based positions b1 < b2 < b3
  std::array<bool, 3> windowHasBlank{};
  int fourthLineLength = 0;  // as shown, after its one leading blank is dropped
};
TextSplit splitDayText(std::string_view text);

// "marker" as the program reads it at start-up: the file's bytes, or nothing when it is not there.
struct MarkerReading {
  int next = 1;          // the plan day the program starts at
  int lastRead = 0;      // the plan day marked read; 0 when nothing is marked
  bool damaged = false;  // holds a number the program never writes (it then starts at 1)
};
MarkerReading readMarker(const std::optional<std::string>& bytes);

}  // namespace datatool
