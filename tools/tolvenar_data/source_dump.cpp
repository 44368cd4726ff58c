// dump's half of the sources: the source text of record files, and what a source cannot hold.
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "platform/text.h"
#include "tolvenar_data/findings.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"
#include "tolvenar_data/source_reporter.h"

namespace datatool {

namespace {

// The source text of one record field; codes that no source line can hold are reported. A
// text that begins with a double quote is written quoted, as a spreadsheet would, so that
// building it again does not take its own quotes for quoting.
std::optional<std::string> decodeField(std::string_view bytes, int record, std::string_view what,
                                       Reporter& report) {
  // All faults of the field are reported before it is given up, rather than only the first.
  bool good = true;
  for (const Finding& found : controlCodeFindings(bytes, what)) {
    report.record(record, found.message + ", and a source cannot hold it");
    good = false;
  }
  // Code 0 is searched for separately, and each one gets its own message. Positions are given from
  // 1, so a zero in the first byte is at position 1.
  for (std::size_t i = bytes.find('\0'); i != std::string_view::npos; i = bytes.find('\0', i + 1)) {
    report.record(record, std::string(what) + " position " + std::to_string(i + 1) +
                              " holds code 0, which a source cannot hold");
    good = false;
  }
  if (!good) {
    return std::nullopt;
  }
  const std::string text = platform::cp437TextUtf8(bytes);
  if (!text.empty() && text.front() == '"') {
    // The text "Go" he said becomes """Go"" he said", and unquote turns that back into the same
    // text. Going byte by byte is sound, as no byte of a longer UTF-8 sequence equals the quote.
    std::string quotedText = "\"";
    for (char c : text) {
      quotedText += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quotedText + "\"";
  }
  return text;
}

using platform::withoutTrailingBlanks;

// A record file that a source cannot hold whole: a part record, or more records than days.
std::optional<std::string> sizeProblem(std::size_t size, int length) {
  // The part record is ruled out first, so the division below comes out even.
  if (std::optional<std::string> partial = partialRecordFinding(size, length)) {
    return partial;
  }
  if (size / static_cast<std::size_t>(length) > static_cast<std::size_t>(kRecordCount)) {
    return "the file holds " + std::to_string(size / static_cast<std::size_t>(length)) +
           " records; a source holds at most " + std::to_string(kRecordCount);
  }
  return std::nullopt;
}

// A dump is whole or empty: a single problem in any record withholds the text, so nobody edits and
// builds from a source that lacks days.
Conversion dumped(std::string&& out, Reporter& report) {
  Conversion result;
  if (report.clean()) {
    result.bytes = std::move(out);
  }
  result.problems = report.takeProblems();
  return result;
}

}  // namespace

Conversion dumpDayFile(std::string_view name, std::string_view records) {
  Reporter report(name);
  if (const std::optional<std::string> problem = sizeProblem(records.size(), kDayRecordLength)) {
    // Records count from 1; 0 marks a problem of the file as a whole.
    report.record(0, *problem);
    return dumped({}, report);
  }
  std::string out(kDayHeader);
  out += '\n';
  const int count = static_cast<int>(records.size() / kDayRecordLength);
  for (int n = 1; n <= count; ++n) {
    // Record n starts at (n - 1) record lengths, so record 69 follows 68 whole ones. The size
    // check makes sure that the last one is complete.
    const std::string_view record =
        records.substr(static_cast<std::size_t>(n - 1) * kDayRecordLength, kDayRecordLength);
    std::string_view text = record.substr(0, kTextWidth);
    std::string_view heading = record.substr(kTextWidth, kHeadingWidth);
    // A day is judged absent by its heading alone. The loop goes on, so that one run names all
    // absent days.
    if (isAbsentField(heading)) {
      report.record(n, absentFinding(true));
      continue;
    }
    const std::optional<int> mark = highlightMarkPosition(heading);
    if (mark) {
      // Only the part before the mark is written out, so a heading with something hidden behind
      // the mark cannot be given back by build.
      if (const std::optional<Finding> hidden = hiddenHeadingFinding(heading)) {
        report.record(n, hidden->message + ", and a source cannot hold it");
        continue;
      }
      // The mark goes into the highlight column and build puts it back. Blanks before it are kept,
      // or it would return at another position: "Feast *" has its mark at 7 and yields "Feast "
      // with the blank.
      heading = heading.substr(0, static_cast<std::size_t>(*mark - 1));
    } else {
      // Blanks at the end need not be written, since build pads the field to its width again.
      heading = withoutTrailingBlanks(heading);
    }
    text = withoutTrailingBlanks(text);
    const std::optional<std::string> headingText = decodeField(heading, n, "heading", report);
    const std::optional<std::string> textText = decodeField(text, n, "text", report);
    // Both fields have been decoded by now, so faults in the text are reported even when the
    // heading has some too.
    if (headingText && textText) {
      out += std::to_string(n) + (mark ? "\tyes\t" : "\tno\t") + *headingText + "\t" + *textText +
             "\n";
    }
  }
  return dumped(std::move(out), report);
}

Conversion dumpReadingFile(std::string_view name, std::string_view records) {
  Reporter report(name);
  if (const std::optional<std::string> problem =
          sizeProblem(records.size(), kReadingRecordLength)) {
    report.record(0, *problem);
    return dumped({}, report);
  }
  std::string out(kReadingHeader);
  out += '\n';
  const int count = static_cast<int>(records.size() / kReadingRecordLength);
  for (int n = 1; n <= count; ++n) {
    const std::string_view record = records.substr(
        static_cast<std::size_t>(n - 1) * kReadingRecordLength, kReadingRecordLength);
    // A reading record has no separate heading, so the whole record is tested for absence.
    if (isAbsentField(record)) {
      report.record(n, absentFinding(false));
      continue;
    }
    const std::optional<std::string> reference =
        decodeField(withoutTrailingBlanks(record), n, "reading", report);
    if (reference) {
      // The tab is written even when the reading is empty, because build wants two fields on each
      // line.
      out += std::to_string(n) + "\t" + *reference + "\n";
    }
  }
  return dumped(std::move(out), report);
}

}  // namespace datatool
