// Text broken into lines for a terminal of a given width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datatool {

// The words of `text` (UTF-8, one column a character, words separated by blanks) in lines of
// at most `width` columns, each word on the line where it starts when it fits there; a word
// longer than a line is cut. Blanks before the first word stay in front of the first line.
std::vector<std::string> wrapText(std::string_view text, int width);

}  // namespace datatool
