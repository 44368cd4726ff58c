/*
 * Reads the helper's tab-separated answer into modules, parts and verses, and turns verses into
 * lines fit for the reader's terminal. parseHelperAnswer builds the answer, printedVerses writes
 * its parts in the bible program's layout, and layOutPassage splits such text into lines, passes
 * each through readerText and wraps it. Verse text stays raw until readerText, so what
 * printedVerses returns has to go through layOutPassage before it is shown. Nothing is kept
 * between calls.
 */
#include "tolvenar_data/module_text.h"

#include <cstdint>
#include <optional>

#include "platform/text.h"
#include "tolvenar_data/cp437.h"
#include "tolvenar_data/passage.h"
#include "tolvenar_data/wrap.h"

namespace datatool {

namespace {

// Keeps empty fields, so a line with n tabs gives n + 1 fields and even an empty line gives one;
// fields[0] can thus be read without a check. The views point into the line and live no longer
// than its text.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) {
      return fields;
    }
    line.remove_prefix(tab + 1);
  }
}

// Gives 1 to 999: "0" is refused here, and "1000" has too many digits for wholeNumber.
std::optional<int> numberField(std::string_view digits) {
  const std::optional<int> value = platform::wholeNumber(digits, 3);
  return value && *value > 0 ? value : std::nullopt;
}

std::string lineFault(std::size_t number, const std::string& what) {
  return "line " + std::to_string(number) + " " + what;
}

}  // namespace

HelperAnswer parseHelperAnswer(std::string_view answer) {
  HelperAnswer parsed;
  bool ended = false;
  std::size_t number = 0;
  // Replaces the whole result, so modules and parts gathered before the faulty line do not survive
  // beside the fault.
  auto fail = [&parsed](std::string fault) {
    HelperAnswer failed;
    failed.fault = std::move(fault);
    parsed = std::move(failed);
    return parsed;
  };
  while (!answer.empty()) {
    const std::size_t end = answer.find('\n');
    // Even "end" needs its newline; without one, a line cut short could pass for a whole one.
    if (end == std::string_view::npos) {
      return fail("the answer's last line is not ended");
    }
    const std::string_view line = answer.substr(0, end);
    answer.remove_prefix(end + 1);
    ++number;
    // Tested before the line's kind, so a second "end" is a fault as well.
    if (ended) {
      return fail(lineFault(number, "comes after the end"));
    }
    const std::vector<std::string_view> fields = fieldsOf(line);
    const std::string_view kind = fields[0];
    // Each kind is matched together with its number of fields. A known kind with a wrong count
    // falls to the last branch, and the indexes used inside the branches are in range.
    if (kind == "end" && fields.size() == 1) {
      ended = true;
    } else if (kind == "module" && fields.size() == 7) {
      if (fields[1].empty() || (fields[3] != "ok" && fields[3] != "locked")) {
        return fail(lineFault(number, "is no module"));
      }
      parsed.modules.push_back({std::string(fields[1]), std::string(fields[2]),
                                fields[3] == "locked", std::string(fields[4]),
                                std::string(fields[5]), std::string(fields[6])});
    } else if ((kind == "part" || kind == "absent") && fields.size() == 2) {
      const std::optional<int> index = numberField(fields[1]);
      // Parts, present or absent, count up from 1 without gaps: after two of them only number 3 is
      // accepted.
      if (!index || static_cast<std::size_t>(*index) != parsed.parts.size() + 1) {
        return fail(lineFault(number, "names part " + std::string(fields[1]) + " out of order"));
      }
      parsed.parts.push_back({kind == "absent", {}});
    } else if (kind == "verse" && fields.size() == 6) {
      const std::optional<int> chapter = numberField(fields[3]);
      const std::optional<int> verse = numberField(fields[4]);
      // The emptiness test has to come first, since back() needs a part to look at. An absent part
      // takes no verses.
      if (parsed.parts.empty() || parsed.parts.back().absent) {
        return fail(lineFault(number, "is a verse outside a part"));
      }
      if (fields[1].empty() || !chapter || !verse) {
        return fail(lineFault(number, "is no verse"));
      }
      parsed.parts.back().verses.push_back({std::string(fields[1]), std::string(fields[2]),
                                            *chapter, *verse, std::string(fields[5])});
    } else if (kind == "error" && fields.size() == 3 && !fields[1].empty() &&
               parsed.error.empty()) {
      // The condition asks that no error has been stored yet, so a second error line is a fault
      // and cannot overwrite the first.
      parsed.error = std::string(fields[1]);
      parsed.errorDetail = std::string(fields[2]);
    } else {
      return fail(lineFault(number, "is not of the helper's answer"));
    }
  }
  if (!ended) {
    return fail("the answer stops before its end");
  }
  return parsed;
}

namespace {

// Invisible characters that steer the terminal's layout of text: zero widths, joiners, marks
// and overrides of direction, separators of lines and paragraphs, the byte order mark.
bool isFormatCharacter(std::uint32_t code) {
  return (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF || code == 0x061C;
}

// Latin-1's letters U+00C0 to U+00FF without their accents; "?" for the two signs among them.
constexpr std::string_view kLatinLetters =
    "AAAAAAACEEEEIIIIDNOOOOO?OUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo?ouuuuyty";

std::string_view asciiStandIn(std::uint32_t code) {
  // The ligatures and the sharp s are settled here because they need two letters; kLatinLetters
  // has room for just one each.
  switch (code) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x00AB:
    case 0x00BB:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2212:
      return "-";
    case 0x2014:
    case 0x2015:
      return "--";
    case 0x2026:
      return "...";
    case 0x00A0:
      return " ";
    case 0x00C6:
      return "AE";
    case 0x00E6:
      return "ae";
    case 0x00DF:
      return "ss";
    case 0x00A1:
      return "!";
    case 0x00BF:
      return "?";
    default:
      break;
  }
  if (code >= 0x2000 && code <= 0x200A) {
    return " ";
  }
  if (code >= 0xC0 && code <= 0xFF) {
    // The table holds one letter for each code from U+00C0 on: U+00E9 is at offset 41, which is
    // "e".
    return kLatinLetters.substr(code - 0xC0, 1);
  }
  return "?";
}

}  // namespace

std::string readerText(std::string_view text, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto decoded = decodeUtf8Char(text);
    if (!decoded) {
      shown += '?';
      text.remove_prefix(1);
      continue;
    }
    const auto [code, length] = *decoded;
    const std::string_view character = text.substr(0, length);
    text.remove_prefix(length);
    // Newline and tab count as controls too, so text has to be split into lines before it comes
    // here.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
      shown += '?';
    } else if (code < 0x80) {
      shown += static_cast<char>(code);
    } else if (isFormatCharacter(code)) {
      // Dropped in both kinds of locale, which is why this test stands before the one for utf8.
      continue;
    } else if (utf8) {
      shown += character;
    } else {
      shown += asciiStandIn(code);
    }
  }
  return shown;
}

std::string layOutPassage(std::string_view printed, int width, bool utf8) {
  std::string text;
  while (!printed.empty()) {
    const std::size_t end = printed.find('\n');
    const std::string line = readerText(printed.substr(0, end), utf8);
    printed.remove_prefix(end == std::string_view::npos ? printed.size() : end + 1);
    // Judged after cleaning, so a line of nothing but invisible characters is also an empty line.
    if (line.empty()) {
      text += '\n';
      continue;
    }
    for (const std::string& part : wrapText(line, width)) {
      text += part + '\n';
    }
  }
  return text;
}

std::string printedVerses(const std::vector<ModulePart>& parts) {
  std::string printed;
  // Kept across parts, so two parts that meet within one chapter share a heading. It points into
  // `parts`, which is not changed here.
  const ModuleVerse* last = nullptr;
  for (const ModulePart& part : parts) {
    for (const ModuleVerse& verse : part.verses) {
      // Skipped before the heading is considered, so a chapter whose verses are all empty gets no
      // heading.
      if (verse.text.empty()) {
        continue;
      }
      if (last == nullptr || last->osisBook != verse.osisBook || last->chapter != verse.chapter) {
        // The helper's name comes first, then our printed name for the code ("3John" gives "3
        // John"), and last the code itself.
        std::string book = verse.bookName;
        for (const Book& ours : bibleBooks()) {
          if (book.empty() && ours.bibleName == verse.osisBook) {
            book = ours.printedName;
          }
        }
        printed += "\n" + (book.empty() ? verse.osisBook : book) + " " +
                   std::to_string(verse.chapter) + "\n\n";
      }
      printed += "  " + std::to_string(verse.verse) + " " + verse.text + "\n";
      last = &verse;
    }
  }
  return printed;
}

}  // namespace datatool
