/*
 * Runs the helper for SWORD modules and turns its answers into a laid-out passage, a list of
 * Bibles or messages for the reader. readModule and listBibles both go through askHelper, which
 * folds a failed start, a run cut short, a bad exit status and an unreadable answer into one
 * problem line. Both look at the run's ending first and stop without a message when it is set. An
 * error the helper reports inside a readable answer is a separate matter, which readModule sorts
 * out. The bible program's text needs no helper, so defaultBible and listBibles can still offer it
 * when the helper fails.
 */
#include "tolvenar_data/bible_modules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "tolvenar_data/programs.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

// The SWORD King James modules, the one the package sword-text-kjv installs first.
constexpr const char* kKingJamesModules[] = {"engKJV2006eb", "KJV"};

// The fixed name stands in for an empty path, so messages have something to call the helper even
// when there is none to run.
std::string helperName(const fs::path& helper) {
  return helper.empty() ? "tolvenar-sword" : helper.string();
}

std::vector<ModuleFacts> biblesOf(const std::vector<ModuleFacts>& modules) {
  std::vector<ModuleFacts> bibles;
  std::copy_if(modules.begin(), modules.end(), std::back_inserter(bibles),
               [](const ModuleFacts& module) { return module.kind == "bible"; });
  return bibles;
}

// The last chapter is written even when it equals the first, as in "Genesis 1:1-1:31".
std::string passageName(const Passage& passage) {
  return verseName(passage.book, passage.firstChapter, passage.firstVerse) + "-" +
         std::to_string(passage.lastChapter) + ":" + std::to_string(passage.lastVerse);
}

// The names of the installed Bibles, for a message.
std::string installedNames(const std::vector<ModuleFacts>& modules) {
  std::string names = haveBibleProgram() ? kBibleKjvName : "";
  for (const ModuleFacts& module : biblesOf(modules)) {
    // The separator depends on what is already in names, so it comes out right whether or not
    // bible-kjv leads the list: "bible-kjv, Gone, Locked" or "Gone, Locked".
    names += (names.empty() ? "" : ", ") + module.name;
  }
  return names;
}

// Every verse of a part comes once and in order: the helper maps each part to the module's
// versification, and a fault there would show a verse twice.
std::string orderFault(const std::vector<ModulePart>& parts) {
  // Only neighbours within one part and one book are compared, chapter before verse: 9:22 then
  // 10:1 passes, 9:22 then 9:22 or 9:21 is a fault. A gap in the numbers passes, since a module
  // may lack verses. Parts of no verse or one verse have nothing to compare, and starting at 1
  // keeps i - 1 in range.
  for (const ModulePart& part : parts) {
    for (std::size_t i = 1; i < part.verses.size(); ++i) {
      const ModuleVerse& before = part.verses[i - 1];
      const ModuleVerse& verse = part.verses[i];
      if (before.osisBook == verse.osisBook &&
          std::pair{verse.chapter, verse.verse} <= std::pair{before.chapter, before.verse}) {
        return verse.osisBook + " " + std::to_string(verse.chapter) + ":" +
               std::to_string(verse.verse) + " comes again or out of order";
      }
    }
  }
  return {};
}

}  // namespace

// The first cause that applies gives the message, and the output is parsed only after a run that
// started, kept within its limits and ended with status 0. In the other cases the answer stays
// empty, so a caller may still loop over its modules.
HelperRun askHelper(const fs::path& helper, const std::vector<std::string>& args,
                    const Waits& waits) {
  HelperRun run;
  std::vector<std::string> argv = {helperName(helper)};
  argv.insert(argv.end(), args.begin(), args.end());
  // An empty path: this tolvenar-data was built without the helper.
  ProgramRun program;
  if (helper.empty()) {
    // Takes the same branch below as a helper that was started by name and not found.
    program.startError = ENOENT;
  } else {
    program = runCollecting(argv, waits);
  }
  run.ending = program.ending;
  const std::string name = helperName(helper);
  if (program.startError == ENOENT) {
    run.problem = "SWORD Bible modules cannot be read: " + name +
                  " is not installed (tolvenar-data was built without the SWORD library, or "
                  "installed without its helper)";
  } else if (program.startError != 0) {
    run.problem = name + " cannot be started: " + std::strerror(program.startError);
  } else if (program.overran) {
    run.problem = name + " printed more than " + std::to_string(kMaxOutput / (1024 * 1024)) +
                  " MB, more than the whole Bible";
  } else if (program.stalled || program.overtime) {
    run.problem = name + stoppedText(program, waits);
  } else if (program.status != 0) {
    // Without a line end, find gives npos and substr then takes the whole of the error output.
    const std::string firstLine = program.err.substr(0, program.err.find('\n'));
    run.problem = name + " failed" + endText(program) +
                  (firstLine.empty() ? "" : ": " + readerText(firstLine, false));
  } else {
    run.answer = parseHelperAnswer(program.out);
    if (!run.answer.fault.empty()) {
      run.problem = name + " gave an answer that cannot be read: " + run.answer.fault;
    }
  }
  return run;
}

std::string defaultBible(const ToolEnvironment& environment,
                         const std::vector<ModuleFacts>& modules) {
  // The name is returned without checking that it is installed; listBibles relies on this to
  // report a setting that matches nothing.
  if (!environment.bible.empty()) {
    return environment.bible;
  }
  if (haveBibleProgram()) {
    return kBibleKjvName;
  }
  // The preferred names form the outer loop, so their order decides when both modules are
  // installed, not the order in which the helper lists them. The module's own spelling is
  // returned.
  for (const char* name : kKingJamesModules) {
    for (const ModuleFacts& module : biblesOf(modules)) {
      if (platform::sameIgnoringCase(module.name, name)) {
        return module.name;
      }
    }
  }
  return {};
}

std::optional<int> readModule(const std::string& name, const std::vector<Passage>& passages,
                              const std::string& header, Context& context, std::string& text) {
  std::ostream& err = context.err;
  // Each passage adds five arguments, the book and four numbers: Psalm 23 whole ends in 23, 1, 23,
  // 6. The helper must answer with one part per passage, in this order, because parts and passages
  // are paired by index below.
  std::vector<std::string> args = {"text", name};
  for (const Passage& passage : passages) {
    args.push_back(std::string(bibleBooks()[static_cast<std::size_t>(passage.book)].bibleName));
    for (const int number :
         {passage.firstChapter, passage.firstVerse, passage.lastChapter, passage.lastVerse}) {
      args.push_back(std::to_string(number));
    }
  }
  HelperRun run = askHelper(context.environment.bibleHelper, args, context.environment.bibleWaits);
  if (run.ending != 0) {
    return kExitProblems;  // the tool ends by the signal, and has nothing more to say
  }
  // Appended, not concatenated: g++ 12's -Wrestrict misreads operator+ on a temporary here.
  std::string shownName = "'";
  shownName += readerText(name, false);
  shownName += "'";
  if (!run.problem.empty()) {
    err << "tolvenar-data: " << run.problem << '\n';
    return kExitProblems;
  }
  const HelperAnswer& answer = run.answer;
  // The module's own spelling is preferred to what was typed, so a request for VULGTEST is
  // reported as VulgTest.
  const std::string moduleName =
      answer.modules.empty() ? shownName : readerText(answer.modules.front().name, false);
  // For this error the answer's modules are the installed ones, not the one asked for, so messages
  // here use shownName rather than moduleName.
  if (answer.error == "unknown-module") {
    const std::string installed = installedNames(answer.modules);
    err << "tolvenar-data: no Bible named " << shownName << " is installed"
        << (platform::sameIgnoringCase(name, context.environment.bible)
                ? " (TOLVENAR_BIBLE names it)"
                : "")
        << "\ntolvenar-data: "
        << (installed.empty() ? "none is installed: install the package bible-kjv or "
                                "sword-text-kjv"
                              : "installed: " + installed)
        << '\n';
    return kExitProblems;
  }
  if (answer.error == "not-a-bible") {
    const std::string kind = readerText(answer.errorDetail, false);
    err << "tolvenar-data: " << moduleName << " is "
        << (kind == "commentary"   ? "a commentary"
            : kind == "dictionary" ? "a dictionary"
            : kind == "book"       ? "a book"
                                   : "a module")
        << ", not a Bible; tolvenar-data bibles lists the Bibles\n";
    return kExitProblems;
  }
  if (answer.error == "locked") {
    err << "tolvenar-data: " << moduleName
        << " is locked: its key has not been entered (CipherKey in its .conf)\n";
    return kExitProblems;
  }
  if (answer.error == "damaged") {
    err << "tolvenar-data: " << moduleName
        << " is damaged: " << readerText(answer.errorDetail, false) << '\n';
    return kExitProblems;
  }
  // Catches every error not named above, so a new special case must be placed before it.
  if (!answer.error.empty()) {
    err << "tolvenar-data: " << helperName(context.environment.bibleHelper) << ": "
        << readerText(answer.error, false) << ": " << readerText(answer.errorDetail, false) << '\n';
    return kExitProblems;
  }
  // The count is checked before anything indexes the parts by passage; a short answer would
  // otherwise be read past its end.
  std::string fault = answer.parts.size() == passages.size()
                          ? orderFault(answer.parts)
                          : std::to_string(answer.parts.size()) + " parts answered for " +
                                std::to_string(passages.size());
  if (!fault.empty()) {
    err << "tolvenar-data: " << helperName(context.environment.bibleHelper)
        << " gave an answer that cannot be read: " << readerText(fault, false) << '\n';
    return kExitProblems;
  }
  // A missing passage is reported but does not stop the others: for "Gen 1; Ps 23:6" on a module
  // with only Psalms, Genesis is named on err and the Psalm is still shown. Only when all are
  // absent does the call fail.
  bool anyShown = false;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    if (answer.parts[i].absent) {
      err << "tolvenar-data: " << moduleName << " does not hold " << passageName(passages[i])
          << '\n';
    } else {
      anyShown = true;
    }
  }
  if (!anyShown) {
    return kExitProblems;
  }
  // The only place text is written, so every failure above leaves the caller's string as it was.
  text = layOutPassage(
      header + " (" + answer.modules.front().name + ")\n" + printedVerses(answer.parts),
      context.environment.columns, context.environment.utf8);
  return std::nullopt;
}

int listBibles(bool namesOnly, Context& context) {
  const HelperRun run =
      askHelper(context.environment.bibleHelper, {"list"}, context.environment.bibleWaits);
  if (run.ending != 0) {
    return kExitProblems;
  }
  // A problem with the helper is not fatal here. The modules are then usually none, the bible-kjv
  // row can still be listed, and the problem is printed after the table.
  const std::vector<ModuleFacts> modules = biblesOf(run.answer.modules);
  struct Row {
    std::string name;
    std::string language;
    std::string description;
  };
  std::vector<Row> rows;
  if (haveBibleProgram()) {
    rows.push_back({kBibleKjvName, "en", "King James Version, from the package bible-kjv"});
  }
  for (const ModuleFacts& module : modules) {
    rows.push_back({readerText(module.name, false), readerText(module.language, false),
                    readerText(module.description, context.environment.utf8) + " (" +
                        readerText(module.versification, false) + " verses" +
                        (module.locked ? ", locked" : "") + ")"});
  }
  const std::string chosen = defaultBible(context.environment, modules);
  // Names go out bare, with no mark or message, and the status is kExitOk even for an empty list
  // or a failed helper, so completion gets nothing but names.
  if (namesOnly) {
    for (const Row& row : rows) {
      context.out << row.name << '\n';
    }
    return kExitOk;
  }
  std::size_t nameWidth = 0;
  std::size_t languageWidth = 0;
  for (const Row& row : rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    languageWidth = std::max(languageWidth, row.language.size());
  }
  bool marked = false;
  for (const Row& row : rows) {
    // Only the first matching row gets the star, even if a later one has the same name apart from
    // case.
    const bool used = !marked && platform::sameIgnoringCase(row.name, chosen);
    marked = marked || used;
    // The widths are the maxima over these same rows, so the subtractions cannot go below zero.
    context.out << (used ? "* " : "  ") << row.name << std::string(nameWidth - row.name.size(), ' ')
                << "  " << row.language << std::string(languageWidth - row.language.size(), ' ')
                << "  " << row.description << '\n';
  }
  if (!run.problem.empty()) {
    context.err << "tolvenar-data: " << run.problem << '\n';
  }
  if (rows.empty()) {
    context.err << "tolvenar-data: no Bible text is installed: install the package bible-kjv or "
                   "sword-text-kjv\n";
    return kExitProblems;
  }
  // The other choices of defaultBible come from the rows themselves, so a chosen name that marked
  // no row can only be the one set in the environment.
  if (!marked && !chosen.empty()) {
    context.err << "tolvenar-data: TOLVENAR_BIBLE names '" << readerText(chosen, false)
                << "', which is not installed\n";
    return kExitProblems;
  }
  // Here chosen is empty: Bibles are installed, but none is one that read takes by default. That
  // is a hint, not a failure.
  if (!marked) {
    context.out << "(read uses none of them: TOLVENAR_BIBLE or --bible chooses one)\n";
  }
  return kExitOk;
}

int runBibles(const Command& command, Context& context) {
  return listBibles(command.has("--names"), context);
}

}  // namespace datatool
