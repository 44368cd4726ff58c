// A reading reference as `tolvenar-data read` takes it, and what the bible program printed for
// it. Parts: the reference (as the readings record gives it), then the printed text. A reference
// either is refused with a reason or gives passages that lie within the books' chapters and
// verses, whose arguments for the bible program hold nothing but a book name and numbers, and that
// read back the same when written out again. The printed text of exactly those verses passes
// the check; any text that passes holds exactly as many verses as the passages.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tolvenar_data/passage.h"

namespace {

using datatool::Passage;

constexpr int kMostVerses = 5000;  // printing more than this adds nothing but time

std::string shortName(int book) {
  return std::string(datatool::bibleBooks()[static_cast<std::size_t>(book)].shortName);
}

std::string printedName(int book) {
  return std::string(datatool::bibleBooks()[static_cast<std::size_t>(book)].printedName);
}

void expectWithinTheBook(const Passage& p) {
  const int chapters = datatool::chapterCount(p.book);
  FUZZ_EXPECT(p.book >= 0 && p.book < 66, "no such book " + std::to_string(p.book));
  FUZZ_EXPECT(p.firstChapter >= 1 && p.lastChapter <= chapters && p.firstChapter <= p.lastChapter,
              "chapters outside " + shortName(p.book) + ": " + datatool::bibleArgument(p));
  FUZZ_EXPECT(p.firstVerse >= 1 && p.firstVerse <= datatool::verseCount(p.book, p.firstChapter) &&
                  p.lastVerse >= 1 && p.lastVerse <= datatool::verseCount(p.book, p.lastChapter),
              "verses outside their chapters: " + datatool::bibleArgument(p));
  FUZZ_EXPECT(p.firstChapter < p.lastChapter || p.firstVerse <= p.lastVerse,
              "a passage that ends before it begins: " + datatool::bibleArgument(p));
  const std::string argument = datatool::bibleArgument(p);
  const std::string name(datatool::bibleBooks()[static_cast<std::size_t>(p.book)].bibleName);
  FUZZ_EXPECT(argument.starts_with(name) &&
                  argument.find_first_not_of("0123456789:-", name.size()) == std::string::npos,
              "an argument that is more than a book and numbers: " + fuzz::printable(argument));
}

int versesOf(const Passage& p) {
  int verses = 0;
  for (int chapter = p.firstChapter; chapter <= p.lastChapter; ++chapter) {
    const int first = chapter == p.firstChapter ? p.firstVerse : 1;
    const int last = chapter == p.lastChapter ? p.lastVerse : datatool::verseCount(p.book, chapter);
    verses += last - first + 1;
  }
  return verses;
}

// The passages as the bible program prints them with -l0.
std::string printedText(const std::vector<Passage>& passages) {
  std::string text;
  for (const Passage& p : passages) {
    for (int chapter = p.firstChapter; chapter <= p.lastChapter; ++chapter) {
      text += "\n" + printedName(p.book) + " " + std::to_string(chapter) + "\n\n";
      const int first = chapter == p.firstChapter ? p.firstVerse : 1;
      const int last =
          chapter == p.lastChapter ? p.lastVerse : datatool::verseCount(p.book, chapter);
      for (int verse = first; verse <= last; ++verse) {
        text += "  " + std::to_string(verse) + " text\n";
      }
    }
  }
  return text;
}

int versesPrinted(const std::string& printed) {
  int verses = 0;
  for (std::size_t at = 0; at < printed.size();) {
    std::size_t end = printed.find('\n', at);
    end = end == std::string::npos ? printed.size() : end;
    verses += printed.compare(at, 2, "  ") == 0 ? 1 : 0;
    at = end + 1;
  }
  return verses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 2);
  const std::string reference = parts[0].value_or("");
  const datatool::ParsedReference parsed = datatool::parseReference(reference);
  FUZZ_EXPECT(parsed.error.empty() != parsed.passages.empty(),
              "neither passages nor a reason for " + fuzz::printable(reference));
  if (parsed.passages.empty()) {
    return 0;
  }
  std::string written;
  int verses = 0;
  for (const Passage& p : parsed.passages) {
    expectWithinTheBook(p);
    written += (written.empty() ? "" : "; ") + shortName(p.book) + " " +
               std::to_string(p.firstChapter) + ":" + std::to_string(p.firstVerse) + "-" +
               std::to_string(p.lastChapter) + ":" + std::to_string(p.lastVerse);
    verses += versesOf(p);
  }
  const datatool::ParsedReference again = datatool::parseReference(written);
  FUZZ_EXPECT(again.passages == parsed.passages,
              fuzz::printable(reference) + " written out as " + written + " reads otherwise");
  if (verses <= kMostVerses) {
    const std::string wrong = datatool::checkPrinted(printedText(parsed.passages), parsed.passages);
    FUZZ_EXPECT(wrong.empty(), "the verses asked for fail the check: " + wrong);
  }
  if (parts[1]) {
    const std::string wrong = datatool::checkPrinted(*parts[1], parsed.passages);
    FUZZ_EXPECT(!wrong.empty() || versesPrinted(*parts[1]) == verses,
                "a printed text of another number of verses passes for " + written);
  }
  return 0;
}
