/*
 * Compares escapeControls with the exact text expected for plain text, control codes, and valid
 * and broken UTF-8.
 */
#include "platform/program_output.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(EscapeControls, ShowsWhatATerminalWouldActOnAsEscapes) {
  // The length 10 keeps the text going past its zero byte. Literals are split before "31m" because
  // a hex escape would otherwise take in the digits that follow it.
  const struct {
    const char* name;
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"plain", "reading-2026/plan", "reading-2026/plan"},
      {"letters of any script", "Lesepl\xC3\xA4ne \xE6\x97\xA5 \xF0\x9F\x93\x96",
       "Lesepl\xC3\xA4ne \xE6\x97\xA5 \xF0\x9F\x93\x96"},
      {"a title change", "\x1B]0;pwned\x07", "\\e]0;pwned\\x07"},
      {"clear screen", "\x1B[2J", "\\e[2J"},
      {"other C0 codes and DEL", std::string_view("a\tb\nc\rd\0e\x7F", 10),
       "a\\x09b\\x0ac\\x0dd\\x00e\\x7f"},
      {"C1 CSI as UTF-8",
       "x\xC2\x9B"
       "31m",
       "x\\xc2\\x9b31m"},
      {"first letter after the C1 codes", "\xC2\xA0", "\xC2\xA0"},
      {"a lone CSI byte",
       "\x9B"
       "31m",
       "\\x9b31m"},
      {"a sequence cut short", "ab\xE6\x97", "ab\\xe6\\x97"},
      {"an overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
      {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the name tells which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(escapeControls(c.text), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace platform
