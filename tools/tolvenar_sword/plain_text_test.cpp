// A verse's notes go without running its words together, and its blanks come out single.
#include "tolvenar_sword/plain_text.h"

#include <gtest/gtest.h>

namespace swordhelper {
namespace {

TEST(WithoutNotes, ABlankWhereANoteParted2Words) {
  const struct {
    const char* raw;
    const char* plain;
  } kCases[] = {
      // The raw text of the World English Bible, where a note stands for the blank.
      {"the</w> <w>Lord</w><note placement=\"foot\">The word \xE2\x80\x9CLord\xE2\x80\x9D</note>"
       "<w>Yahweh</w><note>or, LORD</note><w>says</w>.",
       "the</w> <w>Lord</w> <w>Yahweh</w> <w>says</w>."},
      {"conceived,<note>or, became pregnant</note><w>and</w>", "conceived, <w>and</w>"},
      // Before punctuation, a closing quote, a blank or the end: no blank.
      {"says<note>n</note>.", "says."},
      {"offspring.\xE2\x80\x9D<note>or, seed</note><div/> <div/>",
       "offspring.\xE2\x80\x9D<div/> <div/>"},
      {"word<note>n</note>\xE2\x80\x9D", "word\xE2\x80\x9D"},
      {"word <note>n</note>next", "word next"},
      {"end<note>n</note>", "end"},
      {"(<note>n</note>word", "(word"},
      // Self-closing and unclosed notes.
      {"a<note n=\"1\"/>b", "a b"},
      {"a<note>never closed", "a"},
      // A note at the start, and an element merely named like one.
      {"<note>n</note>Word", "Word"},
      {"<notes>kept</notes>", "<notes>kept</notes>"},
      // A note whose removal joins another one.
      {"x<note<note/> y>z", "x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(withoutNotes(c.raw), c.plain) << c.raw;
  }
}

TEST(BareWords, WordTagsLoseTheirAttributesAndNothingElseChanges) {
  const struct {
    const char* raw;
    const char* bare;
  } kCases[] = {
      // The Reina-Valera's raw text: a lemma of two numbers, the second without its prefix.
      {"<w lemma=\"strong:H5315 H2416\">hay vida</w>, <w lemma=\"strong:H3605\">toda</w>",
       "<w>hay vida</w>, <w>toda</w>"},
      {"<w\tmorph=\"x\">a</w> <w>b</w> <w/> <w n=\"1\"/>c", "<w>a</w> <w>b</w> <w/> c"},
      // Other elements, and a tag never closed, stay as they are.
      {"<wbr/><div type=\"x\">t</div>", "<wbr/><div type=\"x\">t</div>"},
      {"a <w lemma=\"1\"", "a <w lemma=\"1\""},
      {"end<w", "end<w"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(bareWords(c.raw), c.bare) << c.raw;
  }
}

TEST(SingleBlanks, RunsOfBlanksAsOneAndNoneAtTheEnds) {
  EXPECT_EQ(singleBlanks("  face to face.  Peace\tbe\n\nto you.   "),
            "face to face. Peace be to you.");
  EXPECT_EQ(singleBlanks(" \t\r\n"), "");
  EXPECT_EQ(singleBlanks(""), "");
}

}  // namespace
}  // namespace swordhelper
