#include "tolvenar_data/records.h"

#include <gtest/gtest.h>

#include <string>

namespace datatool {
namespace {

std::string field(std::size_t width, std::initializer_list<int> blanks, char fill = 'x') {
  std::string text(width, fill);
  for (int p : blanks) {
    text[static_cast<std::size_t>(p - 1)] = ' ';
  }
  return text;
}

TEST(DataToolSplit, FollowsTheProgramsBreakRule) {
  const TextSplit blanks = splitDayText(std::string(160, ' '));
  EXPECT_EQ(blanks.breaks, (std::array<int, 3>{50, 100, 150}));
  EXPECT_EQ(blanks.fourthLineLength, 9);

  // A blank at 51 is never seen by the first search; blanks at 12 and 30 give b1 = 30.
  std::string text = field(160, {12, 30, 51, 70, 100, 120, 150});
  TextSplit split = splitDayText(text);
  EXPECT_EQ(split.breaks, (std::array<int, 3>{30, 70, 120}));
  EXPECT_EQ(split.windowHasBlank, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(split.fourthLineLength, 40);

  // The fourth line loses its one leading blank.
  split = splitDayText(field(160, {50, 100, 150, 151}));
  EXPECT_EQ(split.fourthLineLength, 9);

  // A break right after the previous one leaves an empty line; it still broke at a blank.
  split = splitDayText(field(160, {50, 51, 101, 150}));
  EXPECT_EQ(split.breaks, (std::array<int, 3>{50, 51, 101}));
  EXPECT_EQ(split.windowHasBlank, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(split.fourthLineLength, 59);
}

TEST(DataToolSplit, FindsWindowsWithoutABlankAndLongFourthLines) {
  TextSplit split = splitDayText(field(160, {60, 100, 150}));
  EXPECT_EQ(split.windowHasBlank, (std::array<bool, 3>{false, true, true}));
  EXPECT_EQ(split.breaks[0], 50);  // a hard break keeps the split going

  // After a hard break the next line still drops the blank that follows it.
  split = splitDayText(field(160, {51, 100, 150}));
  EXPECT_EQ(split.breaks, (std::array<int, 3>{50, 100, 150}));
  EXPECT_EQ(split.windowHasBlank, (std::array<bool, 3>{false, true, true}));

  split = splitDayText(field(160, {36, 72, 108}));
  EXPECT_EQ(split.breaks, (std::array<int, 3>{36, 72, 108}));
  EXPECT_EQ(split.fourthLineLength, 52);
}

TEST(DataToolHeading, MarkIsTheHighestStarUpToPosition20) {
  struct Case {
    std::initializer_list<int> stars;
    std::optional<int> mark;
  };
  const Case cases[] = {
      {{1}, 1}, {{3, 9}, 9}, {{21}, std::nullopt}, {{20, 21}, 20}, {{}, std::nullopt}};
  for (const Case& c : cases) {
    std::string heading(40, 'h');
    for (int p : c.stars) {
      heading[static_cast<std::size_t>(p - 1)] = '*';
    }
    EXPECT_EQ(highlightMarkPosition(heading), c.mark) << heading;
  }
}

TEST(DataToolRecords, AbsentWhenCodeZeroInFirstThree) {
  EXPECT_TRUE(isAbsentField(std::string("ab\0d", 4)));
  EXPECT_TRUE(isAbsentField("ab"));
  EXPECT_FALSE(isAbsentField(std::string("abc\0", 4)));
}

}  // namespace
}  // namespace datatool
