/*
 * Judges one record field, or a file's size, and words what is wrong with it, leaving printing to
 * the caller. An empty result means that nothing was found. splitFindings and loneLastWordFinding
 * both begin by splitting the text into lines, the first to see where it breaks and the second to
 * see what the lines hold. The functions share no state, so they can be called in any order.
 */
#include "tolvenar_data/findings.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "screen/day_screen.h"
#include "tolvenar_data/records.h"

namespace datatool {

Findings splitFindings(std::string_view text) {
  Findings findings;
  const TextSplit split = splitDayText(text);
  // The number of characters before the current window: with a first break at 45 and a width of
  // 50, the second window is 46-95.
  int previous = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!split.windowHasBlank[k]) {
      findings.push_back({previous + 1, "text positions " + std::to_string(previous + 1) + "-" +
                                            std::to_string(previous + kLineWidth) +
                                            " hold no blank, so line " + std::to_string(k + 1) +
                                            " has no place to break"});
    }
    previous = split.breaks[k];
  }
  // The fourth line is whatever the three breaks leave over, so its length is judged only when
  // each of them had a blank to break at.
  if (findings.empty() && split.fourthLineLength > kLineWidth) {
    findings.push_back({split.breaks[2] + 1, "the fourth text line is " +
                                                 std::to_string(split.fourthLineLength) +
                                                 " characters long and runs past the frame; at "
                                                 "most " +
                                                 std::to_string(kLineWidth) + " fit"});
  }
  return findings;
}

Findings controlCodeFindings(std::string_view field, std::string_view what) {
  Findings findings;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // char may be signed, and without the cast a byte from 128 up could appear in the message as a
    // negative number.
    const auto code = static_cast<std::uint8_t>(field[i]);
    if (platform::isControlCode(code)) {
      const int position = static_cast<int>(i) + 1;
      findings.push_back({position, std::string(what) + " position " + std::to_string(position) +
                                        " holds code " + std::to_string(code) +
                                        ", which acts on the screen as a control code"});
    }
  }
  return findings;
}

std::optional<Finding> hiddenHeadingFinding(std::string_view heading) {
  const std::optional<int> mark = highlightMarkPosition(heading);
  if (!mark) {
    return std::nullopt;
  }
  // The mark's position is 1-based, so used as an index it is already the character after the
  // mark: for a mark at 12 the search starts at position 13. Blanks there are no fault.
  for (std::size_t i = static_cast<std::size_t>(*mark); i < heading.size(); ++i) {
    if (heading[i] != ' ') {
      return Finding{static_cast<int>(i) + 1,
                     "the heading goes on after its highlight mark at position " +
                         std::to_string(*mark) + "; that part is never shown"};
    }
  }
  return std::nullopt;
}

// Only words the finding; that the record is absent is for the caller to establish first.
std::string absentFinding(bool dayFile) {
  return dayFile ? "absent: code 0 among the first three heading characters; the program "
                   "reports missing data on this day"
                 : "absent: code 0 among the first three characters; the program reports "
                   "missing data on this plan day";
}

std::optional<std::string> partialRecordFinding(std::size_t size, int length) {
  const auto recordLength = static_cast<std::size_t>(length);
  // `length` must not be zero. An empty file passes as zero whole records; 450 bytes in records of
  // 200 leave record 3 incomplete.
  if (size % recordLength == 0) {
    return std::nullopt;
  }
  return "the file is " + std::to_string(size) + " bytes long, not a whole number of " +
         std::to_string(length) + "-byte records; record " +
         std::to_string(size / recordLength + 1) +
         " is incomplete and its missing bytes read as code 0";
}

std::optional<Finding> loneLastWordFinding(std::string_view text) {
  const screen::TextLines lines = screen::splitDayText(text);
  int filled = 0;
  std::string_view last;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(' ') != std::string::npos) {
      ++filled;
      last = line;
    }
  }
  // A single filled line has no others above it. This also keeps an all-blank text from the prefix
  // removal below, which needs a character that is not a blank.
  if (filled < 2) {
    return std::nullopt;
  }
  last.remove_prefix(last.find_first_not_of(' '));
  last = platform::withoutTrailingBlanks(last);
  if (last.find(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  // A lone last line is the text's last word, so it starts after the text's last inner blank.
  const std::string_view used = platform::withoutTrailingBlanks(text);
  // A used text of 60 characters ending in a word of 6 gives 54, reported as position 55.
  const std::size_t start = used.size() - last.size();
  const std::string word = platform::cp437TextUtf8(last);
  return Finding{static_cast<int>(start) + 1,
                 "the last line of the text would be the single word \"" + word +
                     "\"; a lone word on the last line reads badly"};
}

}  // namespace datatool
