// build's half of the sources: UTF-8 source text read, checked and turned into record bytes.
#include "tolvenar_data/source.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "tolvenar_data/cp437.h"
#include "tolvenar_data/findings.h"
#include "tolvenar_data/passage.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source_reporter.h"

namespace datatool {
namespace {

// One tab-separated field, decoded to code points. Columns count characters from 1, not bytes, and
// each character keeps its own, so that a message still points at the right place in the source
// line after unquote has taken characters out.
struct Field {
  std::vector<char32_t> chars;
  int column = 1;            // where the field starts in its line
  std::vector<int> columns;  // the column of each of `chars`

  // The column of character i, or of the place just after the last one.
  int columnOf(std::size_t i) const {
    if (i < columns.size()) {
      return columns[i];
    }
    // Past the end the columns run on from the last character: with columns 5, 6, 7, index 3 gives
    // 7 + 0 + 1 = 8. An empty field gives its starting column for every index.
    return columns.empty() ? column : columns.back() + static_cast<int>(i - columns.size()) + 1;
  }
};

// A data line that passed readLines. The number is that of the line in the file, counting the
// header and blank lines, so it can be used in messages as it is.
struct SourceLine {
  int number = 0;
  std::vector<Field> fields;
};

// The code point name goes along because the character itself may be invisible or look like
// another.
std::string quoted(char32_t ch) {
  std::string text = "'";
  appendUtf8(text, ch);
  return text + "' (" + codePointName(ch) + ")";
}

std::string utf8Of(const std::vector<char32_t>& chars) {
  std::string text;
  for (char32_t ch : chars) {
    appendUtf8(text, ch);
  }
  return text;
}

// The C0 range, DEL and the C1 range. Tab is among them, so readLines has to test for the
// separator before it asks this.
bool isControl(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

char32_t lowerAscii(char32_t ch) {
  return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch;
}

// Only `chars` is folded, so `text` must be given in lower case. It must be ASCII as well, since
// the sizes compared are code points on one side and bytes on the other.
bool equalsIgnoringCase(const std::vector<char32_t>& chars, std::string_view text) {
  if (chars.size() != text.size()) {
    return false;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (lowerAscii(chars[i]) != static_cast<unsigned char>(text[i])) {
      return false;
    }
  }
  return true;
}

std::string headerForMessage(std::string_view header) {
  std::string text;
  for (char c : header) {
    text += c == '\t' ? std::string("<TAB>") : std::string(1, c);
  }
  return text;
}

// A field that a spreadsheet wrapped in double quotes, its inner quotes doubled, is read as
// the text it stands for. A field whose inner quotes are not all doubled is taken as it stands.
void unquote(Field& field) {
  // The result is built in a separate field and moved over at the end, so that each early return
  // leaves the field as it was.
  const std::vector<char32_t>& chars = field.chars;
  if (chars.size() < 2 || chars.front() != '"' || chars.back() != '"') {
    return;
  }
  Field inner{{}, field.column, {}};
  for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
    if (chars[i] == '"') {
      // An inner quote needs a partner that is not the closing quote. In "a"" the quote at index 2
      // is followed only by the closing one (2 + 2 >= 4), so the field is taken literally.
      if (i + 2 >= chars.size() || chars[i + 1] != '"') {
        return;
      }
      ++i;  // the doubled quote stands for one, at the column of the first
      inner.chars.push_back('"');
      // i has already moved to the second quote, so i - 1 is the first. For "a""b" starting at
      // column 5 the inner text a"b gets columns 6, 7 and 9.
      inner.columns.push_back(field.columns[i - 1]);
      continue;
    }
    inner.chars.push_back(chars[i]);
    inner.columns.push_back(field.columns[i]);
  }
  // A field of just two quotes is an empty one. Having no characters to carry columns, it is
  // placed at its closing quote.
  if (inner.chars.empty()) {
    inner.columns.clear();
    inner.column = field.column + 1;
  }
  field = std::move(inner);
}

// Splits the source into its data lines; a line with a fault is reported and left out.
std::vector<SourceLine> readLines(std::string_view content, std::string_view header,
                                  std::size_t fieldCount, Reporter& report) {
  std::vector<SourceLine> lines;
  if (content.empty()) {
    report.at(1, 1,
              "the file is empty; the first line must be the header \"" + headerForMessage(header) +
                  "\"");
    return lines;
  }
  int number = 0;
  std::size_t start = 0;
  // A newline at the very end leaves start equal to the size, so it opens no further line; without
  // one, start ends up past the size and the loop stops as well.
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      end = content.size();
    }
    std::string_view raw = content.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
    }
    if (number == 1 && raw.starts_with("\xEF\xBB\xBF")) {
      raw.remove_prefix(3);  // spreadsheets like to begin UTF-8 files with a byte order mark
    }
    const DecodedLine decoded = decodeUtf8(raw);
    if (decoded.badColumn != 0) {
      if (number == 1) {
        // Without a readable header there is no telling what the lines below are.
        report.at(1, decoded.badColumn,
                  "not valid UTF-8; the first line must be the header \"" +
                      headerForMessage(header) + "\"");
        return lines;
      }
      report.at(number, decoded.badColumn, "not valid UTF-8");
      continue;
    }
    if (number == 1) {
      if (!equalsIgnoringCase(decoded.chars, header)) {
        report.at(1, 1, "the first line must be the header \"" + headerForMessage(header) + "\"");
        // As with an unreadable header, one message is enough: under a wrong header every line
        // below would probably bring its own.
        return lines;
      }
      continue;
    }
    // Blank lines are skipped but have been counted. A line holding only spaces is not blank here
    // and goes on to be split.
    if (decoded.chars.empty()) {
      continue;
    }
    // Starting with one empty field means that n tabs make n + 1 fields, and that back() is there
    // from the first character on.
    SourceLine line{number, {Field{}}};
    bool good = true;
    int column = 0;
    for (char32_t ch : decoded.chars) {
      ++column;
      if (ch == '\t') {
        line.fields.push_back(Field{{}, column + 1, {}});
      } else if (isControl(ch)) {
        // Reading goes on after the fault, so that one pass reports each control character of the
        // line; the line itself is dropped below.
        report.at(number, column, "control character " + codePointName(ch) + " is not allowed");
        good = false;
      } else {
        line.fields.back().chars.push_back(ch);
        line.fields.back().columns.push_back(column);
      }
    }
    // Quotes are taken off after the split, so a tab inside quotes still separates fields.
    for (Field& field : line.fields) {
      unquote(field);
    }
    if (good && line.fields.size() != fieldCount) {
      // With too many fields the message points at the tab before the first surplus one: if that
      // field starts at column 30, at column 29. With too few it points just past the end of the
      // line, where the next tab would have been.
      const int where =
          line.fields.size() > fieldCount ? line.fields[fieldCount].column - 1 : column + 1;
      report.at(number, where,
                "expected " + std::to_string(fieldCount) + " tab-separated fields, found " +
                    std::to_string(line.fields.size()));
      good = false;
    }
    if (good) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// The field's code page 437 bytes; a character without a glyph there, or one that the
// program would perform as a control code, is reported. `what` names the field ("text").
std::optional<std::string> encode(const Field& field, int line, std::string_view what,
                                  std::size_t width, Reporter& report) {
  std::string bytes;
  bool good = true;
  for (std::size_t i = 0; i < field.chars.size(); ++i) {
    const std::optional<std::uint8_t> code = toCp437(field.chars[i]);
    if (!code) {
      report.at(line, field.columnOf(i),
                "character " + quoted(field.chars[i]) + " has no code page 437 form");
      good = false;
    }
    // A blank takes the place of a character without a code, so that byte i still belongs to
    // character i. The findings below rely on that to look up their columns; the bytes themselves
    // are not returned in that case.
    bytes.push_back(code ? static_cast<char>(*code) : ' ');
  }
  for (const Finding& found : controlCodeFindings(bytes, what)) {
    // Findings count positions from 1, the character list from 0.
    const auto i = static_cast<std::size_t>(found.position - 1);
    report.at(line, field.columnOf(i),
              "character " + quoted(field.chars[i]) + ": " + found.message);
    good = false;
  }
  if (field.chars.size() > width) {
    // Each character is one byte in code page 437, so the character count is the record width
    // used. Index `width` is the first character that does not fit.
    report.at(line, field.columnOf(width),
              "the " + std::string(what) + " is " + std::to_string(field.chars.size()) +
                  " characters long; at most " + std::to_string(width) + " fit");
    good = false;
  }
  if (!good) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<int> recordNumber(const Field& field, int line, Reporter& report) {
  int value = 0;
  // An empty field is refused from the start; zero falls to the range test below. Leading zeros
  // are accepted, so 007 is day 7.
  bool good = !field.chars.empty();
  for (char32_t ch : field.chars) {
    // The value is tested before it is multiplied, so it never grows beyond ten times kRecordCount
    // plus nine.
    if (ch < '0' || ch > '9' || value > kRecordCount) {
      good = false;  // stop before a long run of digits can overflow
      break;
    }
    value = value * 10 + static_cast<int>(ch - '0');
  }
  if (!good || value < 1 || value > kRecordCount) {
    report.at(line, field.column,
              "day must be a number from 1 to " + std::to_string(kRecordCount) + ", not \"" +
                  utf8Of(field.chars) + "\"");
    return std::nullopt;
  }
  return value;
}

// Records each line's number; repeated numbers are reported here, missing ones by
// `reportMissing` once every line has been read.
class Numbering {
 public:
  // The first line to use a number keeps it, since emplace does not overwrite, and a later one is
  // told which line that was. A number counts as taken even if the rest of its line turns out
  // faulty, so it is not also reported as missing.
  bool take(int record, int line, int column, Reporter& report) {
    const auto [it, inserted] = lineOf_.emplace(record, line);
    if (!inserted) {
      report.at(
          line, column,
          "day " + std::to_string(record) + " is already on line " + std::to_string(it->second));
      return false;
    }
    return true;
  }

  void reportMissing(int lastLine, bool anyBadLine, Reporter& report) const {
    // Lines left out for another fault may hold the missing numbers; say nothing then.
    if (anyBadLine) {
      return;
    }
    // Neighbouring gaps are gathered into one message: if 2 and 5 are there but 3 and 4 are not,
    // it reads "days 3-4 are missing".
    int first = 1;
    while (first <= kRecordCount) {
      if (lineOf_.contains(first)) {
        ++first;
        continue;
      }
      int last = first;
      while (last < kRecordCount && !lineOf_.contains(last + 1)) {
        ++last;
      }
      // The message goes to the line holding the next higher number, before which the missing
      // lines would belong, or to the line after the last when there is no higher number.
      const auto next = lineOf_.upper_bound(last);
      const int where = next != lineOf_.end() ? next->second : lastLine + 1;
      report.at(where, 1,
                first == last ? "day " + std::to_string(first) + " is missing"
                              : "days " + std::to_string(first) + "-" + std::to_string(last) +
                                    " are missing");
      first = last + 1;
    }
  }

 private:
  // From record number to the line that first used it. The order by number is what lets
  // reportMissing find the next higher one.
  std::map<int, int> lineOf_;
};

// A last line without a newline counts too: "a\nb" and "a\nb\n" both have two lines, the same
// count that readLines arrives at.
int countLines(std::string_view content) {
  int lines = static_cast<int>(std::count(content.begin(), content.end(), '\n'));
  if (!content.empty() && content.back() != '\n') {
    ++lines;
  }
  return lines;
}

// resize would also cut a text that is too long without a word, so the width has to be checked
// beforehand.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// No value means a fault that has been reported; false is a valid answer. Callers must therefore
// test the optional itself before the flag in it.
std::optional<bool> highlightFlag(const Field& field, int line, Reporter& report) {
  std::string value;
  for (char32_t ch : field.chars) {
    appendUtf8(value, lowerAscii(ch));
  }
  if (value == "yes") {
    return true;
  }
  if (value == "no" || value.empty()) {
    return false;
  }
  report.at(line, field.column,
            "highlight must be \"yes\", \"no\" or empty, not \"" + value + "\"");
  return std::nullopt;
}

// Checks that the program can break the text into its four lines inside the frame, and warns
// of a lone last word.
bool checkSplit(const std::string& text, const Field& field, int line, Reporter& report) {
  const Findings findings = splitFindings(text);
  for (const Finding& found : findings) {
    // The text arrives padded to its full width, so a position may lie beyond the characters in
    // the field; columnOf then counts on from the last one.
    report.at(line, field.columnOf(static_cast<std::size_t>(found.position - 1)), found.message);
  }
  // The lone word is looked for only in a text that splits, and being a warning it does not keep
  // the file from being made.
  if (findings.empty()) {
    if (const std::optional<Finding> lone = loneLastWordFinding(text)) {
      report.warnAt(line, field.columnOf(static_cast<std::size_t>(lone->position - 1)),
                    lone->message);
    }
  }
  return findings.empty();
}

Conversion finish(std::map<int, std::string>&& records, Reporter& report) {
  Conversion result;
  // The program finds a record by its place, so a file with a gap would shift all the records
  // after it. Bytes are therefore joined only when nothing was reported. The map yields them by
  // number, whatever the order of the source lines.
  if (report.clean()) {
    for (auto& [number, bytes] : records) {
      result.bytes += bytes;
    }
  }
  result.problems = report.takeProblems();
  result.warnings = report.takeWarnings();
  return result;
}

}  // namespace

// Each field is checked on its own and becomes an empty optional on a fault, so that one run
// reports the faults of all fields in a line. A record is stored only if all four came through.
Conversion buildDayFile(std::string_view name, std::string_view content) {
  Reporter report(name);
  const std::vector<SourceLine> lines = readLines(content, kDayHeader, 4, report);
  // Taken before the fields are looked at, so it tells only of lines that readLines left out.
  // Faults found further down do not silence the report of missing numbers.
  const bool anyBadLine = !report.clean();
  Numbering numbering;
  std::map<int, std::string> records;
  for (const SourceLine& line : lines) {
    const Field& dayField = line.fields[0];
    const Field& flagField = line.fields[1];
    const Field& headingField = line.fields[2];
    const Field& textField = line.fields[3];
    const std::optional<int> number = recordNumber(dayField, line.number, report);
    // A repeated number ends the work on its line, which also keeps the first line's record from
    // being overwritten. An unreadable number does not: the other fields are still checked.
    if (number && !numbering.take(*number, line.number, dayField.column, report)) {
      continue;
    }
    const std::optional<bool> highlighted = highlightFlag(flagField, line.number, report);
    std::optional<std::string> heading =
        encode(headingField, line.number, "heading", kHeadingWidth, report);
    std::optional<std::string> text = encode(textField, line.number, "text", kTextWidth, report);
    if (heading && highlighted) {
      if (*highlighted) {
        // The mark is added after the last character, so a heading of kMarkLimit - 1 characters
        // puts it exactly at position kMarkLimit, the last one allowed.
        if (heading->size() >= static_cast<std::size_t>(kMarkLimit)) {
          report.at(line.number, headingField.columnOf(kMarkLimit - 1),
                    "a highlighted heading holds at most " + std::to_string(kMarkLimit - 1) +
                        " characters, so that its mark falls within position " +
                        std::to_string(kMarkLimit) + "; this one has " +
                        std::to_string(heading->size()));
          heading.reset();
        } else {
          *heading += '*';
        }
      } else if (const std::optional<int> mark = highlightMarkPosition(*heading)) {
        report.at(line.number, headingField.columnOf(static_cast<std::size_t>(*mark - 1)),
                  "a \"*\" within the first " + std::to_string(kMarkLimit) +
                      " characters would mark the heading as highlighted; set the highlight "
                      "column instead");
        heading.reset();
      }
    }
    if (text) {
      *text = padded(std::move(*text), kTextWidth);
      // The split is checked on the padded text because that is the form the record will hold.
      if (!checkSplit(*text, textField, line.number, report)) {
        text.reset();
      }
    }
    if (number && highlighted && heading && text) {
      // Text first, heading after it: the layout that dumpDayFile takes apart again.
      records[*number] = *text + padded(std::move(*heading), kHeadingWidth);
    }
  }
  // Has to wait until each line has been through take, or numbers further down would be called
  // missing.
  numbering.reportMissing(countLines(content), anyBadLine, report);
  return finish(std::move(records), report);
}

// The same course as buildDayFile with two fields: lines, numbers, encoded field, then the missing
// numbers.
Conversion buildReadingFile(std::string_view name, std::string_view content) {
  Reporter report(name);
  const std::vector<SourceLine> lines = readLines(content, kReadingHeader, 2, report);
  const bool anyBadLine = !report.clean();
  Numbering numbering;
  std::map<int, std::string> records;
  for (const SourceLine& line : lines) {
    const Field& dayField = line.fields[0];
    const std::optional<int> number = recordNumber(dayField, line.number, report);
    if (number && !numbering.take(*number, line.number, dayField.column, report)) {
      continue;
    }
    std::optional<std::string> reference =
        encode(line.fields[1], line.number, "reading", kReadingRecordLength, report);
    const Field& readingField = line.fields[1];
    if (number && reference) {
      // Every reading is one that read can show, judged as read judges it; an empty one is a
      // day without a reading.
      const std::string reading = utf8Of(readingField.chars);
      // A field of blanks alone is treated like an empty one and is not judged; its record becomes
      // all blanks.
      const std::string fault = reading.find_first_not_of(' ') != std::string::npos
                                    ? readingFault(*number, reading)
                                    : std::string();
      if (!fault.empty()) {
        // The fault concerns the reading as a whole, so it is placed at the start of the field.
        report.at(line.number, readingField.column, fault);
        continue;
      }
      records[*number] = padded(std::move(*reference), kReadingRecordLength);
    }
  }
  numbering.reportMissing(countLines(content), anyBadLine, report);
  return finish(std::move(records), report);
}

}  // namespace datatool
