// The day screen and the breaking of the daily text into its four lines.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace screen {

using TextLines = std::array<std::string, 4>;

// The columns of a text line inside the frame.
constexpr int TextLineWidth = 50;

// Set when an entry of the shown day is absent; the missing-data report follows.
extern int MissingData;

// The display type and the frame colours, which start-up sets from the equipment byte.
extern int MonoDisplay;
extern int FrameForeground;
extern int FrameBackground;

// The one choice of colours for a monochrome or a colour display, as start-up makes it: sets
// MonoDisplay and the frame colours, then the text colour in force until the first drawing (4 on
// 0 on both).
void setColourScheme(bool monochrome);

// Back to the values before start-up (tests): a colour display, MissingData clear.
void resetScreenState();

enum class Drawing { Drawn, EntryMissing };

// Draws the whole screen for calendar::ShownDay. An absent day or reading entry stops the drawing
// on the cleared screen with MissingData set; the caller then gives the missing-data report.
[[nodiscard]] Drawing drawDayScreen();

// The two texts of the date block for calendar::ShownDay: "Tuesday" and "March 10, 2026".
struct DateBlock {
  std::string weekday;
  std::string date;
};
DateBlock shownDateBlock();

// For a drawing outside the program (the data tool): sets calendar::Today and ShownDay to the
// date as start-up does, with `planDay` as today's plan day. Gives the day of the year, or 0
// when the month has no such day.
int setShownDate(int year, int month, int dayOfMonth, int planDay);

// Breaks the 160-character daily text into three lines of at most 50 characters and the rest.
TextLines splitDayText(std::string_view dayText);

// Where splitDayText breaks: the positions (1-based) that end the first three lines, each the
// last blank of its 50-character window, or the window's end when it holds no blank.
struct TextBreaks {
  std::array<int, 3> position{};
  std::array<bool, 3> atBlank{};
};
TextBreaks findTextBreaks(std::string_view dayText);

}  // namespace screen
