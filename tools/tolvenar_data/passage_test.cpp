// Reading references as the bible program takes them, and the check of what it prints.
#include "tolvenar_data/passage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "tolvenar_data/programs.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

const fs::path kDataDir = fs::path(TOLVENAR_SOURCE_DIR) / "data";

std::vector<std::string> bibleArgumentsOf(const ParsedReference& parsed) {
  std::vector<std::string> arguments;
  for (const Passage& passage : parsed.passages) {
    arguments.push_back(bibleArgument(passage));
  }
  return arguments;
}

TEST(ReadingReference, EveryPartBecomesChaptersAndVersesCountedOut) {
  struct Case {
    const char* reference;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      // The forms the bible program misreads: chapters taken for verses, a blank ending the
      // book's name, a chapter given alone.
      {"Amos 7-9; Obad", {"Amos7:1-9:15", "Obad1:1-1:21"}},
      {"Ps 119", {"Ps119:1-119:176"}},
      {"2 Thess 1", {"2Thess1:1-1:12"}},
      {"1 Kgs 22; 2 Kgs 1", {"1Kgs22:1-22:53", "2Kgs1:1-1:18"}},
      {"Jude", {"Jude1:1-1:25"}},
      {"Ruth", {"Ruth1:1-4:22"}},
      {"Ps 119:1-88", {"Ps119:1-119:88"}},
      {"Gen 1:1-2:3", {"Gen1:1-2:3"}},
      {"John 3:16", {"John3:16-3:16"}},
      {"Gen 1 - 3", {"Gen1:1-3:24"}},
      {"Gen 1  -2", {"Gen1:1-2:25"}},
      {"Ps 11  : 1", {"Ps11:1-11:1"}},
      // Names as a reader may write them in a plan of their own.
      {"1 Kings 22", {"1Kgs22:1-22:53"}},
      {"Song of Songs 2;song of solomon 3", {"Song2:1-2:17", "Song3:1-3:11"}},
      {"psalm 23", {"Ps23:1-23:6"}},
      {"1kgs. 3", {"1Kgs3:1-3:28"}},
      {"Gen1-2", {"Gen1:1-2:25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const ParsedReference parsed = parseReference(c.reference);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(bibleArgumentsOf(parsed), c.arguments);
  }
}

TEST(ReadingReference, WhatIsNoPassageIsSaidSo) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "the reading is empty"},
      {"Gen 51", "Gen 51: Genesis has 50 chapters, not 51"},
      {"Obad 2", "Obadiah has 1 chapter, not 2"},
      {"Ps 119:177", "Psalms 119 has 176 verses, not 177"},
      {"Gen 5-3", "Gen 5-3: ends before it begins"},
      {"Gen 1:5-1:2", "ends before it begins"},
      {"Hezekiah 3", "'Hezekiah 3' does not begin with a book of the Bible"},
      {"2 Thess 1; ", "has an empty part"},
      {"Gen 1; rm -rf ~", "'rm -rf ~' does not begin with a book"},
      {"3", "'3' does not begin with a book"},
      {"Gen 1-2-3", "'1-2-3' is not chapters or verses"},
      {"Gen 1:", "'1:' is not chapters or verses"},
      {"Gen 0", "not 0"},
      {"Gen 1000", "'1000' is not chapters or verses"},
      {"Gen 1:0", "Gen 1:0: Genesis 1 has 31 verses, not 0"},
      {"Gen 1-2:0", "Genesis 2 has 25 verses, not 0"},
      // A book with something after it that is no chapter or verse is said to be that.
      {"Gen 1, 3", "'1, 3' is not chapters or verses"},
      {"Matt 5-7 (Sermon)", "'5-7 (Sermon)' is not chapters or verses"},
      {"1 John 1 2", "'1 2' is not chapters or verses"},
  };
  for (const auto& [reference, error] : cases) {
    SCOPED_TRACE(reference);
    const ParsedReference parsed = parseReference(reference);
    EXPECT_NE(parsed.error.find(error), std::string::npos) << parsed.error;
    EXPECT_TRUE(parsed.passages.empty());
  }
}

// Every part of every day of both shipped plans is a passage of one of the 66 books.
TEST(ReadingReference, ShippedPlansNameOnlyKnownBooks) {
  for (const char* plan : {"readings.tsv", "side-by-side/readings.tsv"}) {
    SCOPED_TRACE(plan);
    std::ifstream in(kDataDir / plan);
    ASSERT_TRUE(in) << (kDataDir / plan);
    std::string line;
    std::getline(in, line);  // the header
    std::set<int> books;
    int days = 0;
    while (std::getline(in, line)) {
      std::string_view parts = std::string_view(line).substr(line.find('\t') + 1);
      for (std::size_t end = 0; end != std::string_view::npos; parts.remove_prefix(end + 2)) {
        end = parts.find("; ");
        const std::string part(parts.substr(0, end));
        const ParsedReference parsed = parseReference(part);
        ASSERT_EQ(parsed.passages.size(), 1u) << line << ": " << parsed.error;
        const Book& book = bibleBooks()[static_cast<std::size_t>(parsed.passages[0].book)];
        EXPECT_EQ(part.substr(0, book.shortName.size()), book.shortName)
            << "the plan names the book by its short name: " << line;
        books.insert(parsed.passages[0].book);
        if (end == std::string_view::npos) {
          break;
        }
      }
      ++days;
    }
    EXPECT_EQ(days, 366);
    EXPECT_EQ(books.size(), 66u) << "each plan reads the whole Bible";
  }
}

// Asked for every book whole, the installed program prints every verse of every chapter that
// the counts hold, under the names the table expects: each of the 66 names is one it knows.
TEST(ReadingReference, EveryBookAsTheInstalledBibleProgramKnowsIt) {
  std::vector<Passage> everything;
  std::vector<std::string> argv = {"bible", "-l0"};
  for (const Book& book : bibleBooks()) {
    const ParsedReference parsed = parseReference(book.shortName);
    ASSERT_EQ(parsed.passages.size(), 1u) << book.shortName;
    everything.push_back(parsed.passages[0]);
    argv.push_back(bibleArgument(parsed.passages[0]));
  }
  const ProgramRun run = runCollecting(argv);
  if (run.startError == ENOENT) {
    GTEST_SKIP() << "the bible program is not installed (Debian package bible-kjv)";
  }
  ASSERT_EQ(run.startError, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(checkPrinted(run.out, everything), "");
  int verses = 0;
  for (const Book& book : bibleBooks()) {
    const int index = static_cast<int>(&book - bibleBooks().data());
    for (int chapter = 1; chapter <= chapterCount(index); ++chapter) {
      verses += verseCount(index, chapter);
    }
  }
  EXPECT_EQ(verses, 31102);
}

// Passages that begin or end within a chapter, as a plan of the reader's own may name them,
// printed by the installed program as they were asked for.
TEST(ReadingReference, PartsOfChaptersAsTheInstalledBibleProgramPrintsThem) {
  for (const char* reference :
       {"Gen 1:26-2:3", "Gen 1:2", "Ps 119:1-88", "Phil 2:5-11", "Gen 1:1; Gen 1:3-5"}) {
    SCOPED_TRACE(reference);
    const ParsedReference parsed = parseReference(reference);
    ASSERT_EQ(parsed.error, "");
    std::vector<std::string> argv = {"bible", "-l0"};
    for (const std::string& argument : bibleArgumentsOf(parsed)) {
      argv.push_back(argument);
    }
    const ProgramRun run = runCollecting(argv);
    if (run.startError == ENOENT) {
      GTEST_SKIP() << "the bible program is not installed (Debian package bible-kjv)";
    }
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(checkPrinted(run.out, parsed.passages), "");
  }
}

// The passages as the program prints them with -l0.
std::string printed(const std::vector<std::tuple<std::string, int, std::vector<int>>>& chapters) {
  std::string text;
  for (const auto& [name, chapter, verses] : chapters) {
    text += "\n" + name + " " + std::to_string(chapter) + "\n\n";
    for (const int verse : verses) {
      text += "  " + std::to_string(verse) + " Text of the verse.\n";
    }
  }
  return text;
}

std::vector<int> upTo(int last) {
  std::vector<int> verses;
  for (int verse = 1; verse <= last; ++verse) {
    verses.push_back(verse);
  }
  return verses;
}

TEST(PrintedPassage, OnlyTheVersesAskedForPass) {
  struct Case {
    const char* name;
    const char* reference;
    std::string output;
    const char* says;  // empty: it passes
  };
  const Case cases[] = {
      {"both books, in order", "Amos 9; Obad",
       printed({{"Amos", 9, upTo(15)}, {"Obadiah", 1, upTo(21)}}), ""},
      {"a blank ended the name", "2 Thess 1", printed({{"Genesis", 1, {2}}}),
       "bible printed Genesis 1:2 where 2 Thessalonians 1:1 belongs"},
      {"chapters taken for verses", "Amos 7-9", printed({{"Amos", 7, upTo(9)}}),
       "bible stopped at Amos 7:9; Amos 7:10 was asked for next"},
      {"an unknown book", "Obad", "", "bible printed no verse; Obadiah 1:1 was asked for"},
      {"the books swapped", "Amos 9; Obad",
       printed({{"Obadiah", 1, upTo(21)}, {"Amos", 9, upTo(15)}}),
       "bible printed Obadiah 1:1 where Amos 9:1 belongs"},
      {"more than asked for", "Obad", printed({{"Obadiah", 1, upTo(21)}, {"Jonah", 1, {1}}}),
       "bible printed Jonah 1:1 after the last verse asked for, Obadiah 1:21"},
      {"a verse left out", "Jude", printed({{"Jude", 1, {1, 2, 4}}}),
       "bible printed Jude 1:4 where Jude 1:3 belongs"},
      {"a line of something else", "Jude", "\nJude 1\n\nBad Book: 'x'\n",
       "bible printed a line that is no chapter heading: 'Bad Book: 'x''"},
      {"a heading of no book", "Jude", "\nApocrypha 1\n\n  1 Text.\n", "no chapter heading"},
      // Verses before any heading are Genesis 1 to the bible program, which heads that
      // chapter only when it begins at verse 1: the trap's own output, and a passage within it.
      {"a verse without a heading", "Jude", "  2 Text.\n",
       "bible printed Genesis 1:2 where Jude 1:1 belongs"},
      {"begun within Genesis 1", "Gen 1:30-2:1",
       "  30 Text.\n  31 Text.\n" + printed({{"Genesis", 2, {1}}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedReference parsed = parseReference(c.reference);
    ASSERT_EQ(parsed.error, "");
    const std::string wrong = checkPrinted(c.output, parsed.passages);
    if (*c.says == '\0') {
      EXPECT_EQ(wrong, "");
    } else {
      EXPECT_NE(wrong.find(c.says), std::string::npos) << wrong;
    }
  }
}

}  // namespace
}  // namespace datatool
