// tolvenar-sword: the one program of the package that links the SWORD library. tolvenar-data
// runs it for `read --bible` and `bibles`, so that nothing else pays for loading the library
// (and ICU, curl and CLucene with it) at every start.
//
//   tolvenar-sword list
//   tolvenar-sword text MODULE [BOOK FIRST_CHAPTER FIRST_VERSE LAST_CHAPTER LAST_VERSE]...
//
// BOOK is the OSIS name of a book and the chapters and verses are in the King James
// versification; the helper maps each part to the module's own versification through the
// library. It answers in lines of fields separated by tabs, which protocol.h of tolvenar-data
// reads:
//   module NAME KIND STATE LANGUAGE VERSIFICATION DESCRIPTION
//   part N           (then the part's verses)
//   verse OSIS_BOOK BOOK_NAME CHAPTER VERSE TEXT
//   absent N         (the module holds no verse of part N)
//   error CODE DETAIL
//   end
// KIND is bible, commentary, dictionary, book or other; STATE is ok or locked. BOOK_NAME is
// the library's name of the book in the module's language, empty for English and for
// languages it has no names for. The module's bytes are passed on as they are (tabs and line
// breaks apart): tolvenar-data makes them safe for the terminal.
#include <localemgr.h>
#include <markupfiltmgr.h>
#include <swlocale.h>
#include <swmgr.h>
#include <swmodule.h>
#include <sys/stat.h>
#include <versekey.h>
#include <versificationmgr.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tolvenar_sword/plain_text.h"

namespace {

using sword::VerseKey;

// A field of a line: no tab or line break of the module's may split the line.
std::string field(const char* text) {
  std::string value = text != nullptr ? text : "";
  for (char& c : value) {
    if (c == '\t' || c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return value;
}

std::string kindOf(const sword::SWModule& module) {
  const std::string_view type = module.getType() != nullptr ? module.getType() : "";
  if (type == sword::SWMgr::MODTYPE_BIBLES) {
    return "bible";
  }
  if (type == sword::SWMgr::MODTYPE_COMMENTARIES) {
    return "commentary";
  }
  if (type == sword::SWMgr::MODTYPE_LEXDICTS) {
    return "dictionary";
  }
  if (type == sword::SWMgr::MODTYPE_GENBOOKS) {
    return "book";
  }
  return "other";
}

// A module sold locked carries an empty CipherKey until its key is entered.
bool isLocked(const sword::SWModule& module) {
  const char* key = module.getConfigEntry("CipherKey");
  return key != nullptr && *key == '\0';
}

std::string language(const sword::SWModule& module) {
  const char* lang = module.getConfigEntry("Lang");
  return field(lang != nullptr ? lang : "");
}

std::string versification(const sword::SWModule& module) {
  const char* name = module.getConfigEntry("Versification");
  return name != nullptr && *name != '\0' ? field(name) : "KJV";
}

void printModule(const sword::SWModule& module) {
  std::cout << "module\t" << field(module.getName()) << '\t' << kindOf(module) << '\t'
            << (isLocked(module) ? "locked" : "ok") << '\t' << language(module) << '\t'
            << versification(module) << '\t' << field(module.getDescription()) << '\n';
}

void printError(const char* code, const std::string& detail) {
  std::cout << "error\t" << code << '\t' << field(detail.c_str()) << "\nend\n";
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// The module's data is where its configuration says: a module whose folder is gone or empty
// is damaged, not a Bible without verses.
bool hasData(const sword::SWModule& module) {
  const char* path = module.getConfigEntry("AbsoluteDataPath");
  struct stat status {};
  return path != nullptr && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_nlink >= 2;
}

struct Part {
  std::string book;
  int firstChapter = 0;
  int firstVerse = 0;
  int lastChapter = 0;
  int lastVerse = 0;
};

bool number(const char* text, int& value) {
  if (*text == '\0' || std::strlen(text) > 3 ||
      std::strspn(text, "0123456789") != std::strlen(text)) {
    return false;
  }
  value = std::atoi(text);
  return value > 0;
}

// A King James key on a verse; false when the book is no book of that versification, or the
// verse is past its chapter.
bool kingJamesKey(VerseKey& key, const std::string& osisBook, int chapter, int verse) {
  const sword::VersificationMgr::System* kjv =
      sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem("KJV");
  // Numbered from 1 here, from 0 in getBook().
  const int book = kjv->getBookNumberByOSISName(osisBook.c_str()) - 1;
  if (book < 0) {
    return false;
  }
  const int oldTestament = kjv->getBMAX()[0];
  key.setVersificationSystem("KJV");
  key.setAutoNormalize(false);
  key.setIntros(false);
  key.setTestament(book < oldTestament ? 1 : 2);
  key.setBook(static_cast<char>(book < oldTestament ? book + 1 : book - oldTestament + 1));
  const sword::VersificationMgr::Book* named = kjv->getBook(book);
  if (chapter > named->getChapterMax() || verse > named->getVerseMax(chapter)) {
    return false;
  }
  key.setChapter(chapter);
  key.setVerse(verse);
  return true;
}

// The module's key for a King James verse: the library maps it; a verse that maps to several
// gives its first (or with `last`, its last).
void mapped(const VerseKey& kingJames, VerseKey& into, bool last) {
  into.setIntros(false);
  into.positionFrom(kingJames);
  if (into.isBoundSet()) {
    const VerseKey bound(last ? into.getUpperBound() : into.getLowerBound());
    into.clearBounds();
    into.positionFrom(bound);
  }
}

// Whether a verse of the module is part of the King James passage from `first` to `last`, as
// the library maps it back.
bool mapsInto(const VerseKey& moduleVerse, const VerseKey& first, const VerseKey& last) {
  VerseKey back;
  back.setVersificationSystem("KJV");
  back.setIntros(false);
  mapped(moduleVerse, back, false);
  return back.compare(first) >= 0 && back.compare(last) <= 0;
}

std::string plainText(sword::SWModule& module) {
  const std::string raw = swordhelper::bareWords(swordhelper::withoutNotes(module.getRawEntry()));
  return swordhelper::singleBlanks(module.renderText(raw.c_str()).c_str());
}

// The verses of the module that are the King James passage: from the first verse it maps to
// the last, with any verse beside them that the library maps back into the passage (a verse
// the module's versification adds at a chapter's end).
void printPart(sword::SWModule& module, const Part& part, int index, const std::string& bookNames) {
  VerseKey first;
  VerseKey last;
  if (!kingJamesKey(first, part.book, part.firstChapter, part.firstVerse) ||
      !kingJamesKey(last, part.book, part.lastChapter, part.lastVerse)) {
    printError("usage", "no such King James verse in " + part.book);
    return;
  }
  std::unique_ptr<VerseKey> from(static_cast<VerseKey*>(module.createKey()));
  std::unique_ptr<VerseKey> to(static_cast<VerseKey*>(module.createKey()));
  mapped(first, *from, false);
  mapped(last, *to, true);
  for (;;) {
    VerseKey before(*from);
    before.decrement();
    if (before.popError() != 0 || before.compare(*from) == 0 || !mapsInto(before, first, last)) {
      break;
    }
    from->positionFrom(before);
  }
  for (;;) {
    VerseKey after(*to);
    after.increment();
    if (after.popError() != 0 || after.compare(*to) == 0 || !mapsInto(after, first, last)) {
      break;
    }
    to->positionFrom(after);
  }
  std::vector<std::string> lines;
  bool anyText = false;
  // The module's own key steps through the verses: copying keys costs more than reading text.
  module.setKey(*from);
  auto* at = static_cast<VerseKey*>(module.getKey());
  at->setIntros(false);
  at->setLocale(bookNames.empty() ? "en" : bookNames.c_str());
  const long end = to->getIndex();
  while (at->getIndex() <= end) {
    const std::string text = plainText(module);
    anyText = anyText || !text.empty();
    lines.push_back("verse\t" + field(at->getOSISBookName()) + '\t' +
                    (bookNames.empty() ? "" : field(at->getBookName())) + '\t' +
                    std::to_string(at->getChapter()) + '\t' + std::to_string(at->getVerse()) +
                    '\t' + field(text.c_str()));
    const long was = at->getIndex();
    module.increment();
    if (module.popError() != 0 || at->getIndex() == was) {
      break;
    }
  }
  if (!anyText) {
    std::cout << "absent\t" << index << '\n';
    return;
  }
  std::cout << "part\t" << index << '\n';
  for (const std::string& line : lines) {
    std::cout << line << '\n';
  }
}

// The library's locales, loaded one at a time: loading all of them, as the library does by
// default, takes most of a read's time.
class OneLocale : public sword::LocaleMgr {
 public:
  OneLocale() : LocaleMgr("/nonexistent/") {}

  // Loads the locale of `language` from the library's locale folder; false when there is none.
  bool load(const std::string& folder, const std::string& language) {
    for (const char* ending : {"-utf8.conf", ".conf"}) {
      const std::string path = folder + "locales.d/" + language + ending;
      struct stat status {};
      if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        continue;
      }
      auto* locale = new sword::SWLocale(path.c_str());
      if (locale->getName() == nullptr || language != locale->getName()) {
        delete locale;
        continue;
      }
      (*locales)[locale->getName()] = locale;
      return true;
    }
    return false;
  }
};

OneLocale* theLocales = nullptr;

// The library's book names in the module's language, where it has them; English names are
// tolvenar-data's own.
std::string bookNameLocale(const sword::SWMgr& manager, const sword::SWModule& module) {
  const std::string lang = language(module);
  if (lang.empty() || lang == "en" || lang.starts_with("en-") || lang.starts_with("en_") ||
      lang.find('/') != std::string::npos || lang.find("..") != std::string::npos) {
    return {};
  }
  const std::string folder = manager.prefixPath != nullptr ? manager.prefixPath : "";
  return theLocales->load(folder, lang) ? lang : std::string();
}

sword::SWModule* findModule(sword::SWMgr& manager, std::string_view name) {
  for (auto& [key, module] : manager.getModules()) {
    if (sameLetters(key.c_str(), name)) {
      return module;
    }
  }
  return nullptr;
}

int text(sword::SWMgr& manager, const std::vector<std::string>& args) {
  if (args.size() < 2 || (args.size() - 2) % 5 != 0) {
    printError("usage", "text MODULE [BOOK CHAPTER VERSE CHAPTER VERSE]...");
    return 2;
  }
  sword::SWModule* module = findModule(manager, args[1]);
  if (module == nullptr) {
    for (const auto& [key, each] : manager.getModules()) {
      printModule(*each);
    }
    printError("unknown-module", args[1]);
    return 0;
  }
  printModule(*module);
  if (kindOf(*module) != "bible") {
    printError("not-a-bible", kindOf(*module));
    return 0;
  }
  if (isLocked(*module)) {
    printError("locked", "");
    return 0;
  }
  if (!hasData(*module)) {
    printError("damaged", "its data folder is missing");
    return 0;
  }
  std::vector<Part> parts;
  for (std::size_t i = 2; i < args.size(); i += 5) {
    Part part{args[i]};
    if (!number(args[i + 1].c_str(), part.firstChapter) ||
        !number(args[i + 2].c_str(), part.firstVerse) ||
        !number(args[i + 3].c_str(), part.lastChapter) ||
        !number(args[i + 4].c_str(), part.lastVerse)) {
      printError("usage", "chapters and verses are numbers from 1");
      return 2;
    }
    parts.push_back(part);
  }
  const std::string names = bookNameLocale(manager, *module);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    printPart(*module, parts[i], static_cast<int>(i + 1), names);
  }
  std::cout << "end\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::ios::sync_with_stdio(false);
  if (args.empty() || (args[0] != "list" && args[0] != "text")) {
    std::cerr << "usage: tolvenar-sword list | text MODULE [BOOK CHAPTER VERSE CHAPTER VERSE]...\n";
    return 2;
  }
  theLocales = new OneLocale;  // the library owns it from here
  sword::LocaleMgr::setSystemLocaleMgr(theLocales);
  sword::SWMgr manager(new sword::MarkupFilterMgr(sword::FMT_PLAIN));
  for (const char* option :
       {"Footnotes", "Strong's Numbers", "Headings", "Cross-references", "Words of Christ in Red",
        "Morphological Tags", "Lemmas", "Morpheme Segmentation", "Glosses", "Transliterated Forms",
        "Enumerations", "Textual Variants"}) {
    manager.setGlobalOption(option, "Off");
  }
  if (args[0] == "list") {
    if (args.size() != 1) {
      printError("usage", "list takes nothing");
      return 2;
    }
    for (const auto& [key, module] : manager.getModules()) {
      printModule(*module);
    }
    std::cout << "end\n";
    return 0;
  }
  return text(manager, args);
}
