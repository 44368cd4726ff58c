#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "screen/day_screen.h"

namespace {

// A 160-character text with blanks at the given positions (1-based). Every other position holds
// a letter that depends on the position, so a line that starts or ends one place off shows.
std::string textWithBlanksAt(std::initializer_list<int> blanks) {
  std::string text(160, ' ');
  for (int p = 1; p <= 160; ++p) {
    text[static_cast<std::size_t>(p - 1)] = static_cast<char>('a' + (p - 1) % 26);
  }
  for (int p : blanks) {
    text[static_cast<std::size_t>(p - 1)] = ' ';
  }
  return text;
}

// Positions from..to of the text, inclusive; to = from - 1 is the empty line.
struct Span {
  int from;
  int to;
};

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<Span> lines;  // four spans
};

std::string slice(const std::string& text, Span span) {
  return text.substr(static_cast<std::size_t>(span.from - 1),
                     static_cast<std::size_t>(span.to - span.from + 1));
}

// Each line is a run of positions of the field: the first three end at their break, and lines two
// to four lose one leading blank.
TEST(SplitDayText, BreaksAtTheLastBlankOfEachWindow) {
  const std::vector<SplitCase> cases = {
      {"160 blanks", std::string(160, ' '), {{1, 50}, {52, 100}, {102, 150}, {152, 160}}},
      {"blank at 50 ends a full first line",
       textWithBlanksAt({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}),
       {{1, 50}, {51, 100}, {101, 150}, {151, 160}}},
      {"blanks only at 12 and 30 within the first window",
       textWithBlanksAt({12, 30, 70, 100, 140}),
       {{1, 30}, {31, 70}, {71, 100}, {101, 160}}},
      {"blanks at 50 and 51: the second line loses the one at 51",
       textWithBlanksAt({50, 51, 100, 150}),
       {{1, 50}, {52, 100}, {101, 150}, {151, 160}}},
      {"blanks at 49, 50, 51: the first line keeps two",
       textWithBlanksAt({49, 50, 51, 100, 150}),
       {{1, 50}, {52, 100}, {101, 150}, {151, 160}}},
      {"a blank at 51 is not seen by the first window",
       textWithBlanksAt({20, 51, 100, 150}),
       {{1, 20}, {21, 51}, {52, 100}, {101, 160}}},
      {"a leading blank stays on the first line",
       textWithBlanksAt({1, 2, 40, 90, 140}),
       {{1, 40}, {41, 90}, {91, 140}, {141, 160}}},
      {"long words: b3 below 110 leaves a fourth line over 50",
       textWithBlanksAt({30, 60, 90}),
       {{1, 30}, {31, 60}, {61, 90}, {91, 160}}},
      {"two leading blanks on a continuation line: only one goes",
       textWithBlanksAt({40, 90, 91, 92, 140}),
       {{1, 40}, {41, 90}, {92, 140}, {141, 160}}},
      // Windows without a blank break hard at their end.
      {"no blank in the first window",
       textWithBlanksAt({60, 100, 150}),
       {{1, 50}, {51, 100}, {101, 150}, {151, 160}}},
      {"no blank in the first window, blank right after it",
       textWithBlanksAt({51, 100, 150}),
       {{1, 50}, {52, 100}, {101, 150}, {151, 160}}},
      {"no blank in the second window",
       textWithBlanksAt({40, 120, 150}),
       {{1, 40}, {41, 90}, {91, 120}, {121, 160}}},
      {"no blank in the third window",
       textWithBlanksAt({50, 100}),
       {{1, 50}, {51, 100}, {101, 150}, {151, 160}}},
      {"160 code-0 bytes", std::string(160, '\0'), {{1, 50}, {51, 100}, {101, 150}, {151, 160}}},
      {"no blank at all", textWithBlanksAt({}), {{1, 50}, {51, 100}, {101, 150}, {151, 160}}},
  };

  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.text.size(), 160u);
    const screen::TextLines lines = screen::splitDayText(c.text);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lines[i], slice(c.text, c.lines[i])) << "line " << i + 1;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_LE(lines[i].size(), 50u) << "line " << i + 1;
    }
  }
}

// Only code 32 is a blank: a tab or a code-0 byte never ends a line.
TEST(SplitDayText, OnlyCode32Breaks) {
  std::string text = textWithBlanksAt({30, 80, 130});
  text[44] = '\t';
  text[45] = '\0';
  const screen::TextLines lines = screen::splitDayText(text);
  EXPECT_EQ(lines[0], text.substr(0, 30));
}

// The field is always 160 characters in the file; a shorter text splits as if blank-filled.
TEST(SplitDayText, ShortTextIsReadAsBlankFilled) {
  const screen::TextLines lines = screen::splitDayText("In the beginning");
  EXPECT_EQ(lines[0], "In the beginning" + std::string(34, ' '));
  EXPECT_EQ(lines[1], std::string(49, ' '));
  EXPECT_EQ(lines[2], std::string(49, ' '));
  EXPECT_EQ(lines[3], std::string(9, ' '));
}

}  // namespace
