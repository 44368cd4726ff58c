/*
 * Breaks UTF-8 text greedily into lines, counting a column for each byte that starts a character.
 * Words are added to a pending line while they fit; otherwise that line is stored and the same
 * word is tried again on an empty one. Byte offsets move through the text, while column counts
 * decide the fit.
 */
#include "tolvenar_data/wrap.h"

#include <cstddef>

namespace datatool {

namespace {

bool continuesCharacter(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (const char byte : text) {
    columns += continuesCharacter(byte) ? 0 : 1;
  }
  return columns;
}

// The bytes of the first `columns` characters of `text`.
std::size_t bytesOf(std::string_view text, std::size_t columns) {
  // Stops at the start byte of the next character, so a cut never splits one: three columns of
  // three-byte bullets give 9.
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (!continuesCharacter(text[at]) && seen++ == columns) {
      break;
    }
  }
  return at;
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, int width) {
  // At least one column, so that every cut below takes a character and the loop ends.
  const std::size_t limit = width < 1 ? 1 : static_cast<std::size_t>(width);
  std::vector<std::string> lines;
  const std::size_t firstWord = text.find_first_not_of(' ');
  std::string line(text.substr(0, firstWord == std::string_view::npos ? 0 : firstWord));
  // An indent that fills the line is dropped, which keeps `limit - used` above zero.
  if (line.size() >= limit) {
    line.clear();
  }
  std::size_t used = line.size();
  bool lineHasWord = false;
  std::size_t at = line.size();
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    end = end == std::string_view::npos ? text.size() : end;
    std::string_view word = text.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      const std::size_t columns = columnsOf(word);
      // The joining blank counts too: "bb" after "a" needs 3, filling a width of 4.
      const std::size_t needed = columns + (lineHasWord ? 1 : 0);
      if (used + needed <= limit) {
        line += lineHasWord ? " " : "";
        line += word;
        used += needed;
        lineHasWord = true;
        break;
      }
      if (lineHasWord) {
        lines.push_back(line);
        line.clear();
        used = 0;
        lineHasWord = false;
        continue;
      }
      // A word longer than the whole line: as much of it as fits, the rest on the next.
      const std::size_t cut = bytesOf(word, limit - used);
      lines.push_back(line + std::string(word.substr(0, cut)));
      line.clear();
      used = 0;
      word.remove_prefix(cut);
    }
  }
  if (lineHasWord) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace datatool
