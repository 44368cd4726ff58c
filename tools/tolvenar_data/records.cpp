#include "tolvenar_data/records.h"

namespace datatool {

bool isAbsentField(std::string_view field) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= field.size() || field[i] == '\0') {
      return true;
    }
  }
  return false;
}

std::optional<int> highlightMarkPosition(std::string_view heading) {
  const int last =
      static_cast<int>(heading.size()) < kMarkLimit ? static_cast<int>(heading.size()) : kMarkLimit;
  for (int p = last; p >= 1; --p) {
    if (heading[p - 1] == '*') {
      return p;
    }
  }
  return std::nullopt;
}

TextSplit splitDayText(std::string_view text) {
  TextSplit split;
  int previous = 0;
  for (int k = 0; k < 3; ++k) {
    int found = 0;
    for (int p = previous + kLineWidth; p > previous; --p) {
      if (p <= static_cast<int>(text.size()) && text[p - 1] == ' ') {
        found = p;
        break;
      }
    }
    split.windowHasBlank[k] = found != 0;
    split.breaks[k] = found != 0 ? found : previous + kLineWidth;
    previous = split.breaks[k];
  }
  const int b3 = split.breaks[2];
  int length = kTextWidth - b3;
  if (length > 0 && b3 < static_cast<int>(text.size()) && text[b3] == ' ') {
    --length;
  }
  split.fourthLineLength = length;
  return split;
}

}  // namespace datatool
