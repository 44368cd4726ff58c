#include "tolvenar_data/wrap.h"

#include <gtest/gtest.h>

namespace datatool {
namespace {

TEST(WrapText, WordsInLinesOfTheWidth) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a bb ccc", 4, {"a bb", "ccc"}},
      {"a  bb   ccc  ", 80, {"a bb ccc"}},
      {"  9 And it came", 6, {"  9", "And it", "came"}},  // a verse keeps its indent
      {"abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},     // a word longer than a line is cut
      {"\u2022\u2022 \u2022\u2022", 5, {"\u2022\u2022 \u2022\u2022"}},  // a glyph is one column
      {"\u2022\u2022\u2022\u2022", 3, {"\u2022\u2022\u2022", "\u2022"}},
      {"", 10, {}},
      {"    ", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrapText(c.text, c.width), c.lines);
  }
}

}  // namespace
}  // namespace datatool
