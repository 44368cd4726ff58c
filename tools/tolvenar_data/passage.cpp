/*
 * Turns a plan's reading, such as "Gen 1-2; 3 John", into passages with exact first and last
 * verses, and checks the bible program's output against them verse by verse. parseReference splits
 * at ";", parsePart parts the book's name from its numbers, and passageOf completes and checks the
 * numbers. bibleArgument writes a passage for the program, and checkPrinted follows what it
 * prints. A book is its index in kBooks throughout, and the chapter and verse tables have to keep
 * that same order.
 */
#include "tolvenar_data/passage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "platform/text.h"

namespace datatool {

namespace {

#include "verse_counts.inc"

// Short names as the plans write them; the bible program takes each without its blank.
constexpr std::array<Book, 66> kBooks = {{
    {"Gen", "Genesis", "Gen", "Genesis"},
    {"Exod", "Exodus", "Exod", "Exodus"},
    {"Lev", "Leviticus", "Lev", "Leviticus"},
    {"Num", "Numbers", "Num", "Numbers"},
    {"Deut", "Deuteronomy", "Deut", "Deuteronomy"},
    {"Josh", "Joshua", "Josh", "Joshua"},
    {"Judg", "Judges", "Judg", "Judges"},
    {"Ruth", "Ruth", "Ruth", "Ruth"},
    {"1 Sam", "1 Samuel", "1Sam", "1 Samuel"},
    {"2 Sam", "2 Samuel", "2Sam", "2 Samuel"},
    {"1 Kgs", "1 Kings", "1Kgs", "1 Kings"},
    {"2 Kgs", "2 Kings", "2Kgs", "2 Kings"},
    {"1 Chr", "1 Chronicles", "1Chr", "1 Chronicles"},
    {"2 Chr", "2 Chronicles", "2Chr", "2 Chronicles"},
    {"Ezra", "Ezra", "Ezra", "Ezra"},
    {"Neh", "Nehemiah", "Neh", "Nehemiah"},
    {"Esth", "Esther", "Esth", "Esther"},
    {"Job", "Job", "Job", "Job"},
    {"Ps", "Psalms", "Ps", "Psalms"},
    {"Prov", "Proverbs", "Prov", "Proverbs"},
    {"Eccl", "Ecclesiastes", "Eccl", "Ecclesiastes"},
    {"Song", "Song of Songs", "Song", "Song of Solomon"},
    {"Isa", "Isaiah", "Isa", "Isaiah"},
    {"Jer", "Jeremiah", "Jer", "Jeremiah"},
    {"Lam", "Lamentations", "Lam", "Lamentations"},
    {"Ezek", "Ezekiel", "Ezek", "Ezekiel"},
    {"Dan", "Daniel", "Dan", "Daniel"},
    {"Hos", "Hosea", "Hos", "Hosea"},
    {"Joel", "Joel", "Joel", "Joel"},
    {"Amos", "Amos", "Amos", "Amos"},
    {"Obad", "Obadiah", "Obad", "Obadiah"},
    {"Jonah", "Jonah", "Jonah", "Jonah"},
    {"Mic", "Micah", "Mic", "Micah"},
    {"Nah", "Nahum", "Nah", "Nahum"},
    {"Hab", "Habakkuk", "Hab", "Habakkuk"},
    {"Zeph", "Zephaniah", "Zeph", "Zephaniah"},
    {"Hag", "Haggai", "Hag", "Haggai"},
    {"Zech", "Zechariah", "Zech", "Zechariah"},
    {"Mal", "Malachi", "Mal", "Malachi"},
    {"Matt", "Matthew", "Matt", "Matthew"},
    {"Mark", "Mark", "Mark", "Mark"},
    {"Luke", "Luke", "Luke", "Luke"},
    {"John", "John", "John", "John"},
    {"Acts", "Acts", "Acts", "Acts"},
    {"Rom", "Romans", "Rom", "Romans"},
    {"1 Cor", "1 Corinthians", "1Cor", "1 Corinthians"},
    {"2 Cor", "2 Corinthians", "2Cor", "2 Corinthians"},
    {"Gal", "Galatians", "Gal", "Galatians"},
    {"Eph", "Ephesians", "Eph", "Ephesians"},
    {"Phil", "Philippians", "Phil", "Philippians"},
    {"Col", "Colossians", "Col", "Colossians"},
    {"1 Thess", "1 Thessalonians", "1Thess", "1 Thessalonians"},
    {"2 Thess", "2 Thessalonians", "2Thess", "2 Thessalonians"},
    {"1 Tim", "1 Timothy", "1Tim", "1 Timothy"},
    {"2 Tim", "2 Timothy", "2Tim", "2 Timothy"},
    {"Titus", "Titus", "Titus", "Titus"},
    {"Phlm", "Philemon", "Phlm", "Philemon"},
    {"Heb", "Hebrews", "Heb", "Hebrews"},
    {"Jas", "James", "Jas", "James"},
    {"1 Pet", "1 Peter", "1Pet", "1 Peter"},
    {"2 Pet", "2 Peter", "2Pet", "2 Peter"},
    {"1 John", "1 John", "1John", "1 John"},
    {"2 John", "2 John", "2John", "2 John"},
    {"3 John", "3 John", "3John", "3 John"},
    {"Jude", "Jude", "Jude", "Jude"},
    {"Rev", "Revelation", "Rev", "Revelation"},
}};

// Compares the included tables with kBooks at compile time: same number of books, same names in
// the same places, and chapters that add up to the length of the verse table. The sizes are
// compared first because the loop uses one index for all three arrays.
constexpr bool countsFollowTheBooks() {
  if (std::size(kCountedBooks) != kBooks.size() || std::size(kChaptersPerBook) != kBooks.size()) {
    return false;
  }
  std::size_t chapters = 0;
  for (std::size_t i = 0; i < kBooks.size(); ++i) {
    if (kCountedBooks[i] != kBooks[i].name) {
      return false;
    }
    chapters += kChaptersPerBook[i];
  }
  return chapters == std::size(kVersesPerChapter);
}
static_assert(countsFollowTheBooks(), "chapter_counts.tsv must hold the 66 books in this order");
// The check above only shows that the tables agree with each other; this one fixes the total
// itself.
static_assert(std::size(kVersesPerChapter) == 1189);

// Where each book's chapters begin in kVersesPerChapter.
constexpr std::array<std::size_t, 66> kFirstChapter = [] {
  // A running sum: Genesis begins at 0 and, having 50 chapters, puts Exodus at 50.
  std::array<std::size_t, 66> first{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    first[i] = at;
    at += kChaptersPerBook[i];
  }
  return first;
}();

// Letters in lower case, without blanks and dots: "1 Kgs." and "1kgs" are the same name.
std::string nameKey(std::string_view name) {
  // Only ASCII letters are lowered; other bytes pass unchanged.
  std::string key;
  for (const char c : name) {
    if (c == ' ' || c == '.') {
      continue;
    }
    key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

std::optional<int> findBook(std::string_view name) {
  const std::string key = nameKey(name);
  // A name of nothing but blanks and dots leaves no key to compare.
  if (key.empty()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kBooks.size(); ++i) {
    const Book& book = kBooks[i];
    // Whole keys are compared, so a shortened "Gene" finds nothing. bibleName needs no test of its
    // own: "1Sam" has the same key as the short name "1 Sam".
    if (key == nameKey(book.shortName) || key == nameKey(book.name) ||
        key == nameKey(book.printedName)) {
      return static_cast<int>(i);
    }
  }
  if (key == "psalm") {
    // The index of Psalms in kBooks, for the singular "Psalm 23"; it has to follow if the table's
    // order changes.
    return 18;
  }
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  return platform::withoutTrailingBlanks(text);
}

// A chapter or verse number: one to three digits.
std::optional<int> smallNumber(std::string_view digits) {
  return platform::wholeNumber(digits, 3);
}

// A chapter given without a verse: the whole chapter (verse 0 is no verse of it).
constexpr int kNoVerse = -1;

// "C" or "C:V"; a missing verse is kNoVerse.
bool chapterAndVerse(std::string_view text, int& chapter, int& verse) {
  // Without a colon, substr takes the whole text as the chapter. The outputs may already be set
  // when the result is false, so they count only when it is true.
  const std::size_t colon = text.find(':');
  const std::optional<int> c = smallNumber(text.substr(0, colon));
  if (!c) {
    return false;
  }
  chapter = *c;
  verse = kNoVerse;
  if (colon == std::string_view::npos) {
    return true;
  }
  // A colon promises a verse: "3:" or "3:x" fails and is not taken as the whole of chapter 3.
  const std::optional<int> v = smallNumber(text.substr(colon + 1));
  verse = v.value_or(kNoVerse);
  return v.has_value();
}

std::string notASpan(std::string_view span) {
  std::string text(1, '\'');
  text.append(span).append("' is not chapters or verses");
  return text;
}

// The part's chapters and verses ("7-9", "119:1-88", "1:1-2:3", or nothing for the whole book)
// as a passage of `book`; gives why not.
std::string passageOf(int book, std::string_view span, Passage& passage) {
  // The index is used unchecked and has to come from findBook. An empty result means success, and
  // only then is the passage complete.
  const Book& named = kBooks[static_cast<std::size_t>(book)];
  const std::string shown =
      std::string(named.shortName) + (span.empty() ? "" : " ") + std::string(span);
  passage.book = book;
  if (span.empty()) {
    // A book without numbers runs from 1:1 to the last verse of its last chapter.
    passage.firstChapter = 1;
    passage.firstVerse = 1;
    passage.lastChapter = chapterCount(book);
    passage.lastVerse = verseCount(book, passage.lastChapter);
    return {};
  }
  const std::size_t dash = span.find('-');
  int firstChapter = 0;
  int firstVerse = 0;
  int lastChapter = 0;
  int lastVerse = 0;
  if (!chapterAndVerse(span.substr(0, dash), firstChapter, firstVerse)) {
    return notASpan(span);
  }
  // A single place is both start and end: "3:16" is one verse, while "3" stays open on both sides
  // until the missing verses are filled in below.
  if (dash == std::string_view::npos) {
    lastChapter = firstChapter;
    lastVerse = firstVerse;
  } else {
    const std::string_view end = span.substr(dash + 1);
    // What a bare number after the dash means depends on the start: in "119:1-88" it is a verse,
    // in "7-9" a chapter. "7-9:5" also goes to chapterAndVerse and runs from 7:1 to 9:5.
    if (firstVerse != kNoVerse && end.find(':') == std::string_view::npos) {
      // "119:1-88": verses of one chapter.
      const std::optional<int> v = smallNumber(end);
      if (!v) {
        return notASpan(span);
      }
      lastChapter = firstChapter;
      lastVerse = *v;
    } else if (!chapterAndVerse(end, lastChapter, lastVerse)) {
      return notASpan(span);
    }
  }
  const int chapters = chapterCount(book);
  // Has to come before the verses are filled in and checked, because verseCount answers 0 for a
  // chapter the book does not have.
  for (const int chapter : {firstChapter, lastChapter}) {
    if (chapter < 1 || chapter > chapters) {
      return shown + ": " + std::string(named.name) + " has " + std::to_string(chapters) +
             (chapters == 1 ? " chapter" : " chapters") + ", not " + std::to_string(chapter);
    }
  }
  // Opens whole chapters out: "7-9" becomes 7:1 to the last verse of chapter 9.
  firstVerse = firstVerse == kNoVerse ? 1 : firstVerse;
  lastVerse = lastVerse == kNoVerse ? verseCount(book, lastChapter) : lastVerse;
  for (const auto& [chapter, verse] :
       {std::pair{firstChapter, firstVerse}, std::pair{lastChapter, lastVerse}}) {
    const int verses = verseCount(book, chapter);
    if (verse < 1 || verse > verses) {
      return shown + ": " + std::string(named.name) + " " + std::to_string(chapter) + " has " +
             std::to_string(verses) + " verses, not " + std::to_string(verse);
    }
  }
  // Refuses both "9-7" and "5:8-3"; equal ends are one verse and pass.
  if (lastChapter < firstChapter || (lastChapter == firstChapter && lastVerse < firstVerse)) {
    return shown + ": ends before it begins";
  }
  passage = {book, firstChapter, firstVerse, lastChapter, lastVerse};
  return {};
}

// One part: the book's name, then (after a blank, or at once) its chapters and verses.
std::string parsePart(std::string_view part, Passage& passage) {
  // Blanks around "-" and ":", however many, do not part the numbers.
  auto isSign = [](char c) { return c == '-' || c == ':'; };
  // Copies the part without the blanks that touch a sign, so "Gen 1 - 2" becomes "Gen 1-2" and its
  // numbers are read as one span.
  std::string text;
  for (std::size_t i = 0; i < part.size();) {
    if (part[i] != ' ') {
      text += part[i++];
      continue;
    }
    // Takes a whole run of blanks at once; min turns "none found" into the end of the part.
    const std::size_t end = std::min(part.find_first_not_of(' ', i), part.size());
    // The run is kept only if no sign stands on either side of it, the left side being the last
    // character already copied.
    if (!(end < part.size() && isSign(part[end])) && !(!text.empty() && isSign(text.back()))) {
      text.append(part.substr(i, end - i));
    }
    i = end;
  }
  // The chapters and verses begin at the first digit or sign after the book's own number
  // ("1 John 3"): all after it is theirs, so that "Gen 1, 3" is a book with no chapters in it.
  std::size_t start = text.find_first_not_of("0123456789");
  // For "1 John 3" the search begins after the leading "1" and stops at the "3", leaving "1 John"
  // as the name and "3" as the span.
  start =
      start == std::string::npos ? std::string::npos : text.find_first_of("0123456789:-", start);
  // Without any numbers the whole text is the name and the span is empty, which passageOf takes as
  // the whole book. A part of digits alone also ends here, and findBook refuses it.
  start = start == std::string::npos ? text.size() : start;
  const std::string_view name = trimmed(std::string_view(text).substr(0, start));
  const std::string_view span = std::string_view(text).substr(start);
  const std::optional<int> book = findBook(name);
  if (!book) {
    return std::string(1, '\'').append(part).append("' does not begin with a book of the Bible");
  }
  return passageOf(*book, span, passage);
}

// A line of the program's output in a message: printable, and not too long.
std::string quoted(std::string_view line) {
  // The limit counts bytes of the line before they are made printable; the dots show that
  // something was cut off.
  constexpr std::size_t kShown = 60;
  std::string text = "'";
  text += printableAscii(line.substr(0, kShown));
  return text + (line.size() > kShown ? "...'" : "'");
}

}  // namespace

// The span views a constant table, so it stays valid as long as the program runs.
std::span<const Book> bibleBooks() {
  return kBooks;
}

// An index outside the table has 0 chapters, which lets verseCount rely on this one test for both
// of its arguments.
int chapterCount(int book) {
  return book >= 0 && book < static_cast<int>(kBooks.size())
             ? kChaptersPerBook[static_cast<std::size_t>(book)]
             : 0;
}

int verseCount(int book, int chapter) {
  if (chapter < 1 || chapter > chapterCount(book)) {
    return 0;
  }
  // Chapters count from 1 and the table from 0: Exodus 2 is entry 50 + 1 = 51.
  return kVersesPerChapter[kFirstChapter[static_cast<std::size_t>(book)] +
                           static_cast<std::size_t>(chapter - 1)];
}

// Gives either passages or an error, never both: a fault in a later part also drops the passages
// already read.
ParsedReference parseReference(std::string_view reference) {
  ParsedReference parsed;
  if (trimmed(reference).empty()) {
    parsed.error = "the reading is empty";
    return parsed;
  }
  // Kept for the message, because `reference` itself is used up part by part.
  const std::string_view whole = trimmed(reference);
  while (true) {
    const std::size_t end = reference.find(';');
    const std::string_view part = trimmed(reference.substr(0, end));
    // An empty part is a fault wherever it stands, so "Gen 1;" is refused for its closing
    // semicolon.
    if (part.empty()) {
      parsed.error = std::string(1, '\'').append(whole).append("' has an empty part");
      parsed.passages.clear();
      return parsed;
    }
    Passage passage;
    if (std::string error = parsePart(part, passage); !error.empty()) {
      parsed.error = std::move(error);
      parsed.passages.clear();
      return parsed;
    }
    parsed.passages.push_back(passage);
    if (end == std::string_view::npos) {
      return parsed;
    }
    reference.remove_prefix(end + 1);
  }
}

std::string planDayName(int planDay, std::string_view reading) {
  std::string name = "plan day " + std::to_string(planDay) + " (\"";
  return name.append(reading).append("\")");
}

// Empty when the reading can be parsed; otherwise the fault with the plan day and reading in
// front.
std::string readingFault(int planDay, std::string_view reading) {
  const ParsedReference parsed = parseReference(reading);
  return parsed.error.empty() ? std::string() : planDayName(planDay, reading) + ": " + parsed.error;
}

std::string printableAscii(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    c = c >= ' ' && c <= '~' ? c : '?';
  }
  return shown;
}

// Both ends are written in full even within one chapter: Psalm 119:1-88 becomes "Ps119:1-119:88".
std::string bibleArgument(const Passage& passage) {
  return std::string(kBooks[static_cast<std::size_t>(passage.book)].bibleName) +
         std::to_string(passage.firstChapter) + ":" + std::to_string(passage.firstVerse) + "-" +
         std::to_string(passage.lastChapter) + ":" + std::to_string(passage.lastVerse);
}

std::string verseName(int book, int chapter, int verse) {
  return std::string(kBooks[static_cast<std::size_t>(book)].name) + " " + std::to_string(chapter) +
         ":" + std::to_string(verse);
}

// Walks the expected verses and the printed lines side by side and returns at the first
// difference; an empty result means that they agree to the end. The passages have to be ones
// parseReference accepted, since the walk steps by verseCount and stops only on a passage's exact
// last verse.
std::string checkPrinted(std::string_view printed, const std::vector<Passage>& passages) {
  struct Place {
    int book = -1;
    int chapter = 0;
    int verse = 0;
  };
  // The verses the passages hold, one after the other.
  std::size_t index = 0;
  // Means something only while index is below the number of passages; after the last one it keeps
  // its old value.
  Place expected;
  auto advance = [&](bool first) {
    if (!first) {
      const Passage& passage = passages[index];
      // The passage's end is tested first because it may lie in the middle of a chapter. For
      // Genesis 1:30-2:2 the walk goes 1:30, 1:31, 2:1, 2:2 and then to the next passage.
      if (expected.chapter == passage.lastChapter && expected.verse == passage.lastVerse) {
        ++index;
      } else if (expected.verse < verseCount(expected.book, expected.chapter)) {
        ++expected.verse;
        return;
      } else {
        ++expected.chapter;
        expected.verse = 1;
        return;
      }
    }
    if (index < passages.size()) {
      expected = {passages[index].book, passages[index].firstChapter, passages[index].firstVerse};
    }
  };
  advance(true);
  auto name = [](const Place& place) { return verseName(place.book, place.chapter, place.verse); };

  // The program heads a chapter when it comes to another one or to a verse 1, and it begins as
  // though Genesis 1 had just been headed: verses of Genesis 1 from verse 2 on come first
  // without a heading.
  Place heading{0, 1, 0};
  // The last verse that matched; its book stays -1 until there is one, which the closing message
  // uses.
  Place last;
  while (!printed.empty()) {
    const std::size_t end = printed.find('\n');
    const std::string_view line = printed.substr(0, end);
    printed.remove_prefix(end == std::string_view::npos ? printed.size() : end + 1);
    if (line.empty()) {
      continue;
    }
    if (line.front() != ' ') {
      // "1 Kings 22": the printed name of a book and a chapter.
      const std::size_t blank = line.rfind(' ');
      // The last blank parts name from number, since names hold blanks too: "1 Kings 22" gives "1
      // Kings" and 22.
      const std::optional<int> chapter =
          blank == std::string_view::npos ? std::nullopt : smallNumber(line.substr(blank + 1));
      std::optional<int> book;
      for (std::size_t i = 0; chapter && i < kBooks.size(); ++i) {
        // Has to be the printed name to the letter, so "Song of Solomon" is a heading and "Song of
        // Songs" is not.
        if (kBooks[i].printedName == line.substr(0, blank)) {
          book = static_cast<int>(i);
        }
      }
      if (!book) {
        return "bible printed a line that is no chapter heading: " + quoted(line);
      }
      // A heading is not compared with the expected place here; a wrong one comes to light at the
      // first verse below it.
      heading = {*book, *chapter, 0};
      continue;
    }
    // "  17 text": a verse of the chapter above it.
    const std::size_t digits = line.find_first_not_of(' ');
    const std::size_t after = line.find(' ', digits);
    // Exactly two blanks have to lead: in "  17 text" the digits run from 2 to 4. A line of blanks
    // alone has no such place and is refused as no verse.
    const std::optional<int> verse =
        digits == 2 ? smallNumber(line.substr(digits, after - digits)) : std::nullopt;
    if (!verse) {
      return "bible printed a line that is no verse: " + quoted(line);
    }
    const Place place{heading.book, heading.chapter, *verse};
    // Tested before the comparison, because `expected` is out of date once all passages are used
    // up.
    if (index >= passages.size()) {
      return "bible printed " + name(place) + " after the last verse asked for, " + name(last);
    }
    if (place.book != expected.book || place.chapter != expected.chapter ||
        place.verse != expected.verse) {
      return "bible printed " + name(place) + " where " + name(expected) + " belongs";
    }
    last = place;
    advance(false);
  }
  // The output ended too early; the message depends on whether any verse had matched.
  if (index < passages.size()) {
    return last.book < 0
               ? "bible printed no verse; " + name(expected) + " was asked for"
               : "bible stopped at " + name(last) + "; " + name(expected) + " was asked for next";
  }
  return {};
}

}  // namespace datatool
