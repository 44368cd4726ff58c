// What the program would show wrongly, or not at all, in one record field. Found once here and
// used by build (on the bytes a source line turns into), check and dump (on stored records),
// so the three commands always agree and say it in the same words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datatool {

// One fault in a field; `position` is 1-based within the field.
struct Finding {
  int position = 1;
  std::string message;
};
using Findings = std::vector<Finding>;

// A 160-character daily text that the program cannot break into its four lines inside the
// frame: a 50-position window without a blank, or a fourth line that runs past the frame.
Findings splitFindings(std::string_view text);

// Bytes that the program performs instead of showing; `what` names the field ("text").
Findings controlCodeFindings(std::string_view field, std::string_view what);

// A highlighted 40-character heading whose text goes on after the mark, never to be shown.
std::optional<Finding> hiddenHeadingFinding(std::string_view heading);

// The finding for an absent record: of "splift.pas" (`dayFile`) or of "readings".
std::string absentFinding(bool dayFile);

// A file of `size` bytes that does not hold whole records of `length` bytes.
std::optional<std::string> partialRecordFinding(std::size_t size, int length);

// A text whose last line, as the program breaks it, is a lone word under other lines: worth a
// warning, since it reads badly, but the program shows it correctly.
std::optional<Finding> loneLastWordFinding(std::string_view text);

}  // namespace datatool
