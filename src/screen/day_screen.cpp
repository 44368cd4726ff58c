/*
 * Draws the day screen from the calendar's shown day and its two data entries. drawDayScreen
 * clears the screen, reads both entries and only then paints frame, shadow, texts and legend, in
 * that order. setColourScheme keeps the choice of display in MonoDisplay and the frame variables,
 * which later drawings read. Text is written in the colour last set, so the order of colour
 * changes and writes matters throughout. setShownDate prepares the calendar for a drawing outside
 * the program.
 */
#include "screen/day_screen.h"

#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "data/data_files.h"
#include "platform/console.h"

namespace screen {

namespace {

struct Colour {
  int foreground;
  int background;
};

// The colour roles that differ between the two display types.
struct Scheme {
  Colour frame;
  Colour dateBlock;
  Colour text;
  Colour legendKey;
  Colour legendLabel;
};

// Values follow the member order of Scheme, so the reversed pair {0, 7} belongs to the legend's
// keys.
constexpr Scheme kMonochrome{{7, 0}, {7, 0}, {7, 0}, {0, 7}, {7, 0}};
constexpr Scheme kColourDisplay{{12, 1}, {14, 1}, {15, 1}, {15, 2}, {10, 0}};

// These look the same on both display types. The first is in force from start-up to the first
// drawing: the date prompt, the blanks of the first clearing and an early missing-data report.
constexpr Colour kBeforeFirstDrawing{4, 0};
constexpr Colour kShadow{9, 0};
constexpr Colour kHighlighted{12, 1};
constexpr Colour kBackKey{15, 2};
constexpr Colour kBackLabel{10, 0};

// The frame covers columns 13 to 68 and the shadow takes the next one, 69. Text of 50 characters
// from column 16 ends on 65, two blanks short of the right edge. These values have to change
// together.
constexpr int kFrameTop = 3;
constexpr int kFrameLeft = 13;
constexpr int kFrameWidth = 56;
constexpr int kShadowRow = 19;
constexpr int kShadowColumn = 69;
constexpr int kTextColumn = 16;

void setColour(Colour colour) {
  platform::console().setColor(colour.foreground, colour.background);
}

const Scheme& schemeOf(bool monochrome) {
  return monochrome ? kMonochrome : kColourDisplay;
}

// Only records the choice; the console's current colour stays as it was.
void chooseDisplay(bool monochrome) {
  MonoDisplay = monochrome ? 1 : 0;
  FrameForeground = schemeOf(monochrome).frame.foreground;
  FrameBackground = schemeOf(monochrome).frame.background;
}

void writeAt(int row, int column, std::string_view text) {
  platform::console().setCursor(row, column);
  platform::console().writeText(text);
}

std::string code(int character) {
  return platform::repeatChar(character, 1);
}

// A row of the frame: its two ends around 54 copies of the filler.
std::string frameRow(int left, int filler, int right) {
  return code(left) + platform::repeatChar(filler, kFrameWidth - 2) + code(right);
}

void drawFrame() {
  platform::console().setColor(FrameForeground, FrameBackground);
  // The two joints of the top edge fall on columns 23 and 57.
  writeAt(kFrameTop, kFrameLeft,
          code(218) + platform::repeatChar(196, 9) + code(215) + platform::repeatChar(196, 33) +
              code(215) + platform::repeatChar(196, 10) + code(191));
  // The blank filler paints the inside of the card too, so the frame has to come before the texts.
  const std::string side = frameRow(179, ' ', 179);
  for (int row = 4; row <= 7; ++row) {
    writeAt(row, kFrameLeft, side);
  }
  writeAt(8, kFrameLeft, frameRow(195, 196, 180));
  for (int row = 9; row <= 17; ++row) {
    writeAt(row, kFrameLeft, side);
  }
  writeAt(18, kFrameLeft, frameRow(192, 196, 217));
}

void drawShadow() {
  setColour(kShadow);
  writeAt(kShadowRow, kFrameLeft, platform::repeatChar(219, kFrameWidth));
  // Runs down to the shadow row itself to fill the corner at column 69, since the bar below the
  // frame ends on column 68.
  for (int row = kFrameTop; row <= kShadowRow; ++row) {
    writeAt(row, kShadowColumn, code(219));
  }
}

void drawLegend(const Scheme& scheme) {
  using calendar::ShownDay;
  if (ShownDay.IsToday == 0) {
    platform::console().setCursor(22, 29);
    setColour(kBackKey);
    platform::console().writeText("PgUp");
    setColour(kBackLabel);
    platform::console().writeText("  Go back to today");
  }

  setColour(scheme.legendKey);
  platform::console().setCursor(24, 1);
  platform::console().writeText(code(27));
  platform::console().writeText(code(26));
  setColour(scheme.legendLabel);
  writeAt(24, 5, "previous/next");
  setColour(scheme.legendKey);
  writeAt(24, 32, "Ins");
  setColour(scheme.legendLabel);
  writeAt(24, 37, "mark reading");
  setColour(scheme.legendKey);
  writeAt(24, 71, "ESC");
  // This colour stays in force after the drawing, so the next clearing starts from it.
  setColour(scheme.legendLabel);
  writeAt(24, 76, "exit");
}

}  // namespace

// A failed drawing sets this to 1 and a later good one does not clear it; resetScreenState does.
int MissingData = 0;
int MonoDisplay = 0;
int FrameForeground = kColourDisplay.frame.foreground;
int FrameBackground = kColourDisplay.frame.background;

void setColourScheme(bool monochrome) {
  chooseDisplay(monochrome);
  setColour(kBeforeFirstDrawing);
}

void resetScreenState() {
  MissingData = 0;
  chooseDisplay(false);
}

Drawing drawDayScreen() {
  using calendar::ShownDay;
  using calendar::Today;

  // Fetching: the day entry is tested before the reading entry is read.
  platform::console().clearScreen();
  const data::DayEntry day = data::readDayEntry(ShownDay.DayOfYear);
  if (data::isAbsentRecord(day.DayHeading)) {
    MissingData = 1;
    return Drawing::EntryMissing;
  }
  const data::ShownHeading heading = data::findHighlightMark(day.DayHeading);
  const data::ReadingEntry reading = data::readReadingEntry(ShownDay.PlanDay);
  if (data::isAbsentRecord(reading.ReadingRef)) {
    MissingData = 1;
    return Drawing::EntryMissing;
  }
  const TextLines lines = splitDayText(day.DayText);

  const Scheme& scheme = schemeOf(MonoDisplay != 0);

  drawFrame();
  if (MonoDisplay == 0) {
    drawShadow();
  }

  setColour(scheme.dateBlock);
  // A date of 11 characters, such as May 1, 1988, starts on column 66 - 11 = 55.
  const DateBlock dateBlock = shownDateBlock();
  writeAt(5, kTextColumn, dateBlock.weekday);
  // Right-aligned: the last character on column 65.
  writeAt(5, 66 - static_cast<int>(dateBlock.date.size()), dateBlock.date);
  writeAt(7, 36, "DAY #" + std::to_string(ShownDay.DayOfYear));

  setColour(scheme.text);
  writeAt(10, kTextColumn, heading.text);
  if (heading.Highlighted) {
    // Stays in force for all four text lines, and is the same on both display types.
    setColour(kHighlighted);
  }
  for (int i = 0; i < 4; ++i) {
    // From column 16 a row has room for 65 characters; the console starts a longer fourth line on
    // the next row.
    writeAt(12 + i, kTextColumn, lines[static_cast<std::size_t>(i)]);
  }

  setColour(scheme.text);
  // With the reference Mark 16 the line has 23 characters and starts on column (80 - 23) / 2 = 28.
  const std::string readingLine = "BIBLE READING:  " + data::trimReadingRef(reading.ReadingRef);
  // Centred; an odd length rounds the column down.
  writeAt(17, (80 - static_cast<int>(readingLine.size())) / 2, readingLine);

  drawLegend(scheme);
  return Drawing::Drawn;
}

DateBlock shownDateBlock() {
  using calendar::ShownDay;
  // The year comes from Today, while weekday, month and day come from the shown day.
  return {ShownDay.WeekdayName, calendar::MonthNames[static_cast<std::size_t>(ShownDay.Month)] +
                                    " " + std::to_string(ShownDay.DayOfMonth) + ", " +
                                    calendar::Today.YearText};
}

int setShownDate(int year, int month, int dayOfMonth, int planDay) {
  calendar::resetCalendarState();
  calendar::Today.Month = month;
  calendar::Today.DayOfMonth = dayOfMonth;
  calendar::Today.Year = year;
  calendar::Today.YearText = std::to_string(year);
  calendar::computeToday();
  // The month is tested first, so that it is in range when it indexes DaysInMonth. By now Today
  // already holds the new date, even if it is refused here.
  if (month < 1 || month > 12 || dayOfMonth < 1 ||
      dayOfMonth > calendar::DaysInMonth[static_cast<std::size_t>(month)]) {
    return 0;
  }
  // Has to be in place before showToday makes Today the shown day.
  calendar::Today.PlanDay = planDay;
  calendar::showToday();
  return calendar::Today.DayOfYear;
}

}  // namespace screen
