// The helper's answer as tolvenar-data reads it, and the passage as the reader sees it.
#include "tolvenar_data/module_text.h"

#include <gtest/gtest.h>

namespace datatool {
namespace {

// One well-formed module line without an "end", so each use has to supply the rest of the answer.
constexpr const char* kWeb =
    "module\tengWEB2015eb\tbible\tok\ten\tNRSVA\tWorld English Bible with Deuterocanon\n";

TEST(HelperAnswer, ModulesPartsAndVersesAsTheyCame) {
  // The second verse has neither book name nor text and is still kept, since leaving out empty
  // verses is left to printedVerses. The absent part uses up number 2, so the next one has to be
  // 3.
  const HelperAnswer answer = parseHelperAnswer(
      std::string(kWeb) +
      "part\t1\nverse\t3John\t\t1\t14\tPeace be to you.\nverse\t3John\t\t1\t15\t\n"
      "absent\t2\npart\t3\nverse\tGen\tG\xC3\xA9nesis\t1\t1\tEN el principio\n"
      "end\n");
  ASSERT_EQ(answer.fault, "");
  ASSERT_EQ(answer.modules.size(), 1u);
  EXPECT_EQ(answer.modules[0].name, "engWEB2015eb");
  EXPECT_EQ(answer.modules[0].versification, "NRSVA");
  EXPECT_FALSE(answer.modules[0].locked);
  ASSERT_EQ(answer.parts.size(), 3u);
  ASSERT_EQ(answer.parts[0].verses.size(), 2u);
  EXPECT_EQ(answer.parts[0].verses[1].verse, 15);
  EXPECT_EQ(answer.parts[0].verses[1].text, "");
  EXPECT_TRUE(answer.parts[1].absent);
  EXPECT_EQ(answer.parts[2].verses[0].bookName, "G\xC3\xA9nesis");

  // An error the helper reports is a proper answer: it fills error and errorDetail and leaves
  // fault empty.
  const HelperAnswer error =
      parseHelperAnswer(std::string(kWeb) + "error\tunknown-module\tweb\nend\n");
  EXPECT_EQ(error.fault, "");
  EXPECT_EQ(error.error, "unknown-module");
  EXPECT_EQ(error.errorDetail, "web");
}

// Whatever breaks the protocol is a fault, and leaves nothing of the answer to be used.
TEST(HelperAnswer, WhatBreaksTheProtocolIsAFault) {
  // The cases go through the checks one by one: a missing or unended end, lines after it, verses
  // without a present part, part numbers that skip or repeat, numbers outside 1 to 999, an empty
  // book, a surplus field, an unknown state or kind, and a second error.
  const struct {
    std::string answer;
    const char* fault;
  } kCases[] = {
      {"", "the answer stops before its end"},
      {std::string(kWeb), "the answer stops before its end"},
      {"end", "the answer's last line is not ended"},
      {"end\nend\n", "line 2 comes after the end"},
      {"verse\tGen\t\t1\t1\ttext\nend\n", "line 1 is a verse outside a part"},
      {"absent\t1\nverse\tGen\t\t1\t1\ttext\nend\n", "line 2 is a verse outside a part"},
      {"part\t2\nend\n", "line 1 names part 2 out of order"},
      {"part\t1\npart\t1\nend\n", "line 2 names part 1 out of order"},
      {"part\t1\nverse\tGen\t\t0\t1\ttext\nend\n", "line 2 is no verse"},
      {"part\t1\nverse\tGen\t\t1\t1000\ttext\nend\n", "line 2 is no verse"},
      {"part\t1\nverse\t\t\t1\t1\ttext\nend\n", "line 2 is no verse"},
      {"part\t1\nverse\tGen\t\t1\t1\ttext\textra\nend\n", "line 2 is not of the helper's answer"},
      {"module\tX\tbible\tmaybe\ten\tKJV\tX\nend\n", "line 1 is no module"},
      {"hello\nend\n", "line 1 is not of the helper's answer"},
      {"error\ta\tb\nerror\tc\td\nend\n", "line 2 is not of the helper's answer"},
  };
  for (const auto& c : kCases) {
    const HelperAnswer answer = parseHelperAnswer(c.answer);
    EXPECT_EQ(answer.fault, c.fault) << c.answer;
    // Several cases have good lines before the bad one, such as the module line alone or "part 1"
    // before verse 0, so this shows that what was already read is thrown away.
    EXPECT_TRUE(answer.parts.empty() && answer.modules.empty()) << c.answer;
  }
}

TEST(ReaderText, ControlBytesNeverThroughAndQuotesAsTheLocaleCan) {
  // Each text is given with its expected form in a UTF-8 locale and in any other. Broken input
  // yields one "?" a byte, so the overlong form and the surrogate, two and three bytes long, make
  // five.
  const struct {
    const char* text;
    const char* utf8;
    const char* ascii;
  } kCases[] = {
      {"plain ASCII, kept.", "plain ASCII, kept.", "plain ASCII, kept."},
      {"\x1b[2J\x07\x7f", "?[2J??", "?[2J??"},
      // C1 controls (U+009B is CSI), bytes that are no UTF-8, an overlong form, a surrogate.
      {"a\xC2\x9B"
       "2Jb",
       "a?2Jb", "a?2Jb"},
      {"\xFF\xC3", "??", "??"},
      {"\xC0\xAF\xED\xA0\x80", "?????", "?????"},
      // Direction overrides and zero widths are dropped.
      {"a\xE2\x80\xAE"
       "b\xE2\x80\x8B"
       "c\xEF\xBB\xBF",
       "abc", "abc"},
      {"\xE2\x80\x98"
       "This\xE2\x80\x99 \xE2\x80\x9CLord\xE2\x80\x9D \xE2\x80\x94 so\xE2\x80\xA6",
       "\xE2\x80\x98"
       "This\xE2\x80\x99 \xE2\x80\x9CLord\xE2\x80\x9D \xE2\x80\x94 so\xE2\x80\xA6",
       "'This' \"Lord\" -- so..."},
      {"cri\xC3\xB3 Esp\xC3\xADritu \xC2\xBF\xC3\x91"
       "a\xC3\xB1o?",
       "cri\xC3\xB3 Esp\xC3\xADritu \xC2\xBF\xC3\x91"
       "a\xC3\xB1o?",
       "crio Espiritu ?Nano?"},
      {"\xE4\xB8\x8A", "\xE4\xB8\x8A", "?"},
  };
  // Controls, broken bytes and invisible characters come out alike in both modes; the modes differ
  // only for printable characters beyond ASCII.
  for (const auto& c : kCases) {
    EXPECT_EQ(readerText(c.text, true), c.utf8) << c.text;
    EXPECT_EQ(readerText(c.text, false), c.ascii) << c.text;
  }
}

// The module's verses in the King James read's layout: a heading for each chapter, ours for an
// English module and the module's for others, no line for an empty verse, verses broken to the
// width, and nothing raw.
TEST(PrintedVerses, LaidOutAsTheKingJamesRead) {
  // Verse 15 is empty and has to leave no trace, the empty book names call for ours, and "Salmos"
  // has to win over "Psalms". The last verse carries control characters around a title.
  const std::vector<ModulePart> parts = {
      {false, {{"3John", "", 1, 14, "but I hope to see you soon."}, {"3John", "", 1, 15, ""}}},
      {false,
       {{"Jude", "", 1, 1,
         "Jude, a servant of Jesus Christ, and brother of James, to those who are called"},
        {"Ps", "Salmos", 22, 1, "\x1b]0;title\x07Jehov\xC3\xA1 es mi pastor"}}},
  };
  const std::string printed = printedVerses(parts);
  // The control characters are still here: printedVerses arranges the text and does not clean it.
  EXPECT_EQ(printed,
            "\n3 John 1\n\n  14 but I hope to see you soon.\n"
            "\nJude 1\n\n  1 Jude, a servant of Jesus Christ, and brother of James, to those who "
            "are called\n"
            "\nSalmos 22\n\n  1 \x1b]0;title\x07Jehov\xC3\xA1 es mi pastor\n");
  // At width 40 the first line of Jude, with its indent, ends at "and" with exactly 40 characters,
  // so a line may fill the width. The next would reach 41 with "called", which moves down;
  // continued lines are not indented. The controls are now "?" and the accent is gone.
  EXPECT_EQ(layOutPassage("plan day 3 of 5: 3 John; Jude 1 (X)\n" + printed, 40, false),
            "plan day 3 of 5: 3 John; Jude 1 (X)\n"
            "\n3 John 1\n\n  14 but I hope to see you soon.\n"
            "\nJude 1\n\n  1 Jude, a servant of Jesus Christ, and\nbrother of James, to those who "
            "are\ncalled\n"
            "\nSalmos 22\n\n  1 ?]0;title?Jehova es mi pastor\n");
}

}  // namespace
}  // namespace datatool
