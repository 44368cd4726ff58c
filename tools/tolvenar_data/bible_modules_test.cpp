// read on SWORD modules through the real helper: every day of both shipped plans on each
// module installed here and on a small module of the Vulgate's versification built from OSIS
// in the test; and the commands' messages. Skipped, saying why, without the helper, the
// modules or osis2mod.
#include "tolvenar_data/bible_modules.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "testing/files.h"
#include "tolvenar_data/cli.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

#ifdef TOLVENAR_TEST_SWORD_HELPER
const fs::path kHelper = TOLVENAR_TEST_SWORD_HELPER;
#else
const fs::path kHelper;
#endif
const fs::path kPlans = fs::path(TOLVENAR_SOURCE_DIR) / "data";

// An environment variable set for as long as this lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      previous_ = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

struct PlanDay {
  int day = 0;
  std::string reading;
  std::vector<Passage> passages;
};

std::vector<PlanDay> planDays(const fs::path& file) {
  std::vector<PlanDay> days;
  std::istringstream lines(testing_support::readFile(file.string()));
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    PlanDay day{std::stoi(line.substr(0, tab)), line.substr(tab + 1), {}};
    const ParsedReference parsed = parseReference(day.reading);
    EXPECT_EQ(parsed.error, "") << line;
    day.passages = parsed.passages;
    days.push_back(day);
  }
  return days;
}

// The helper's text command for every passage of every day, in one run.
HelperRun askForPlan(const std::string& module, const std::vector<PlanDay>& days) {
  std::vector<std::string> args = {"text", module};
  for (const PlanDay& day : days) {
    for (const Passage& passage : day.passages) {
      args.push_back(std::string(bibleBooks()[static_cast<std::size_t>(passage.book)].bibleName));
      for (const int n :
           {passage.firstChapter, passage.firstVerse, passage.lastChapter, passage.lastVerse}) {
        args.push_back(std::to_string(n));
      }
    }
  }
  return askHelper(kHelper, args);
}

// A few verses of the Psalms numbered as the Vulgate's versification numbers them (the King
// James Psalms 10, 23 and 24 are its 9:22, 22:1 and 23:1), in the King James words.
constexpr const char* kVulgOsis = R"(<?xml version="1.0" encoding="UTF-8"?>
<osis xmlns="http://www.bibletechnologies.net/2003/OSIS/namespace">
<osisText osisIDWork="VulgTest" osisRefWork="Bible" xml:lang="en">
<header><work osisWork="VulgTest"/></header>
<div type="book" osisID="Ps">
<chapter osisID="Ps.9">
<verse osisID="Ps.9.21">Put them in fear, O LORD.</verse>
<verse osisID="Ps.9.22">Why standest thou afar off, O LORD?</verse>
</chapter>
<chapter osisID="Ps.21">
<verse osisID="Ps.21.32">They shall come, and shall declare his righteousness.</verse>
</chapter>
<chapter osisID="Ps.22">
<verse osisID="Ps.22.1">The LORD is my shepherd; I shall not want.</verse>
<verse osisID="Ps.22.6">Surely goodness and mercy shall follow me.</verse>
</chapter>
<chapter osisID="Ps.23">
<verse osisID="Ps.23.1">The earth is the LORD's, and the fulness thereof.</verse>
</chapter>
</div></osisText></osis>
)";

class SwordModules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kHelper.empty()) {
      GTEST_SKIP() << "built without the SWORD library: no tolvenar-sword";
    }
  }

  // A module folder (mods.d/ and modules/) with the Vulgate fixture; false when osis2mod is
  // not there.
  bool buildVulgModule(const fs::path& root) {
    const fs::path data = root / "modules/texts/ztext/vulgtest";
    fs::create_directories(data);
    fs::create_directories(root / "mods.d");
    fs::create_directories(root / "home");
    testing_support::writeFile((root / "vulg.osis").string(), kVulgOsis);
    testing_support::writeFile(
        (root / "mods.d/vulgtest.conf").string(),
        "[VulgTest]\nDataPath=./modules/texts/ztext/vulgtest/\nModDrv=zText\n"
        "CompressType=ZIP\nBlockType=BOOK\nSourceType=OSIS\nEncoding=UTF-8\n"
        "Versification=Vulg\nLang=en\nDescription=Psalms in the Vulgate's "
        "numbers\n");
    const std::string command = "osis2mod '" + data.string() + "' '" +
                                (root / "vulg.osis").string() + "' -z z -v Vulg >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  bool installed(const std::string& module) {
    const HelperRun run = askHelper(kHelper, {"list"});
    for (const ModuleFacts& facts : run.answer.modules) {
      if (facts.name == module) {
        return true;
      }
    }
    return false;
  }

  testing_support::TempDir temp_;
};

// Every day of both plans yields its passage on every installed module, each verse once and
// none lost: each book's verses follow one another from 1:1, across the days and the chapter
// edges, in the module's own numbers.
class SwordPlanTable : public SwordModules, public ::testing::WithParamInterface<const char*> {};

TEST_P(SwordPlanTable, EveryPlanDayYieldsItsPassageEachVerseOnce) {
  const std::map<std::string, std::vector<PlanDay>> plans = {
      {"whole", planDays(kPlans / "readings.tsv")},
      {"side-by-side", planDays(kPlans / "side-by-side/readings.tsv")},
  };
  const std::string module = GetParam();
  if (!installed(module)) {
    GTEST_SKIP() << module << " is not installed";
  }
  {
    for (const auto& [plan, days] : plans) {
      SCOPED_TRACE(std::string(module) + ", " + plan);
      const HelperRun run = askForPlan(module, days);
      ASSERT_EQ(run.problem, "");
      const HelperAnswer& answer = run.answer;
      ASSERT_EQ(answer.error, "");
      std::map<std::string, std::pair<int, int>> lastOfBook;
      std::size_t part = 0;
      int verses = 0;
      int empty = 0;
      int mapped = 0;
      std::string mappedParts;
      std::string emptyVerses;
      int withMarkup = 0;  // verses whose text still holds a tag or a Strong's number
      std::string firstWithMarkup;
      for (const PlanDay& day : days) {
        for (const Passage& passage : day.passages) {
          ASSERT_LT(part, answer.parts.size());
          const ModulePart& got = answer.parts[part++];
          ASSERT_FALSE(got.absent) << "plan day " << day.day << ": " << day.reading;
          ASSERT_FALSE(got.verses.empty());
          int kingJamesVerses = 0;
          for (int c = passage.firstChapter; c <= passage.lastChapter; ++c) {
            kingJamesVerses +=
                (c == passage.lastChapter ? passage.lastVerse : verseCount(passage.book, c)) -
                (c == passage.firstChapter ? passage.firstVerse - 1 : 0);
          }
          const ModuleVerse& first = got.verses.front();
          const ModuleVerse& end = got.verses.back();
          if (first.chapter != passage.firstChapter || first.verse != passage.firstVerse ||
              static_cast<int>(got.verses.size()) != kingJamesVerses) {
            ++mapped;
            mappedParts +=
                "; " + verseName(passage.book, passage.firstChapter, passage.firstVerse) + "-" +
                std::to_string(passage.lastChapter) + ":" + std::to_string(passage.lastVerse) +
                " as " + std::to_string(first.chapter) + ":" + std::to_string(first.verse) + "-" +
                std::to_string(end.chapter) + ":" + std::to_string(end.verse);
          }
          for (const ModuleVerse& verse : got.verses) {
            ++verses;
            if (verse.text.find_first_of("<>") != std::string::npos && withMarkup++ == 0) {
              firstWithMarkup = verse.osisBook + " " + std::to_string(verse.chapter) + ":" +
                                std::to_string(verse.verse) + " " + verse.text;
            }
            if (verse.text.empty()) {
              ++empty;
              emptyVerses += " " + verse.osisBook + " " + std::to_string(verse.chapter) + ":" +
                             std::to_string(verse.verse);
            }
            const auto last = lastOfBook.find(verse.osisBook);
            const std::pair<int, int> at{verse.chapter, verse.verse};
            if (last == lastOfBook.end()) {
              EXPECT_EQ(at, std::pair(1, 1)) << verse.osisBook << " begins on plan day " << day.day;
            } else {
              const auto [c, v] = last->second;
              EXPECT_TRUE(at == std::pair(c, v + 1) || at == std::pair(c + 1, 1))
                  << verse.osisBook << " " << verse.chapter << ":" << verse.verse << " follows "
                  << c << ":" << v << " on plan day " << day.day;
            }
            lastOfBook[verse.osisBook] = at;
          }
        }
      }
      EXPECT_EQ(part, answer.parts.size());
      EXPECT_EQ(lastOfBook.size(), 66u);
      EXPECT_EQ(withMarkup, 0) << "first: " << firstWithMarkup;
      std::cout << module << ", " << plan << " plan: " << days.size() << " days, " << verses
                << " verses, " << empty << " empty (" << emptyVerses << " ), " << mapped
                << " parts in other numbers than the King James" << mappedParts << "\n";
      if (module == "engWEB2015eb") {
        // Verses NRSVA adds at a chapter's end, which the library maps back into the King
        // James chapter, come with it.
        EXPECT_EQ(lastOfBook["3John"], std::pair(1, 15));
        EXPECT_EQ(verses, 31104);
      }
      if (module != "engWEB2015eb") {
        EXPECT_EQ(verses, 31102);  // the King James versification's, each once
        EXPECT_EQ(mapped, 0);
      }
    }
  }
}

// The modules of the packages sword-text-kjv, sword-text-web and sword-text-sparv.
INSTANTIATE_TEST_SUITE_P(Installed, SwordPlanTable,
                         ::testing::Values("engKJV2006eb", "engWEB2015eb", "spaRV1909eb"));

// A module of the Vulgate's versification: the King James Psalms 9 and 10 are its Psalm 9, and
// from Psalm 10 on it numbers one lower; each day shows its Psalm in the module's numbers, and
// the verses at the edges fall on one day only.
TEST_F(SwordModules, AnotherVersificationShowsThePassageInItsOwnNumbers) {
  const fs::path root = temp_.path() / "sword";
  if (!buildVulgModule(root)) {
    GTEST_SKIP() << "osis2mod (package libsword-utils) is not installed";
  }
  ScopedEnv path("SWORD_PATH", root.string());
  ScopedEnv home("HOME", (root / "home").string());
  const std::vector<PlanDay> days = planDays(kPlans / "side-by-side/readings.tsv");
  const HelperRun run = askForPlan("vulgtest", days);
  ASSERT_EQ(run.problem, "");
  ASSERT_EQ(run.answer.error, "");
  std::map<int, std::string> shown;  // plan day: the module's verses with text on it
  std::size_t part = 0;
  for (const PlanDay& day : days) {
    for (std::size_t i = 0; i < day.passages.size(); ++i) {
      for (const ModuleVerse& verse : run.answer.parts.at(part++).verses) {
        if (!verse.text.empty()) {
          shown[day.day] += verse.osisBook + " " + std::to_string(verse.chapter) + ":" +
                            std::to_string(verse.verse) + "; ";
        }
      }
    }
  }
  EXPECT_EQ(part, run.answer.parts.size());
  // The fixture's verses, by the King James Psalm they belong to, on the day that reads it.
  const std::map<int, std::string> kFixtureVerses = {
      {9, "Ps 9:21; "},           {10, "Ps 9:22; "}, {22, "Ps 21:32; "},
      {23, "Ps 22:1; Ps 22:6; "}, {24, "Ps 23:1; "},
  };
  std::map<int, std::string> expected;
  for (const PlanDay& day : days) {
    for (const Passage& passage : day.passages) {
      for (int c = passage.firstChapter; passage.book == 18 && c <= passage.lastChapter; ++c) {
        if (const auto verses = kFixtureVerses.find(c); verses != kFixtureVerses.end()) {
          expected[day.day] += verses->second;
        }
      }
    }
  }
  ASSERT_EQ(expected.size(), 5u);  // each of those Psalms on a day of its own
  EXPECT_EQ(shown, expected);

  // As the reader sees it: Psalm 23 under the module's heading and numbers, and a passage the
  // module does not hold named.
  fs::create_directories(temp_.path() / "folder");
  std::string readings;
  for (const char* reading : {"Ps 23", "Gen 1; Ps 23:6"}) {
    std::string record(reading);
    record.resize(20, ' ');
    readings += record;
  }
  testing_support::writeFile((temp_.path() / "folder/readings").string(), readings);
  testing_support::writeFile((temp_.path() / "folder/splift.pas").string(), std::string(200, ' '));
  ToolEnvironment environment;
  environment.bibleHelper = kHelper;
  environment.today = "03-10-2026";
  std::ostringstream out;
  std::ostringstream err;
  const std::string dir = (temp_.path() / "folder").string();
  ASSERT_EQ(runDataTool({"read", dir, "--bible", "VULGTEST", "--day", "1"}, out, err, environment),
            kExitOk)
      << err.str();
  EXPECT_EQ(out.str(),
            "plan day 1 of 2: Ps 23 (VulgTest)\n\nPsalms 22\n\n"
            "  1 The LORD is my shepherd; I shall not want.\n"
            "  6 Surely goodness and mercy shall follow me.\n");
  EXPECT_EQ(err.str(), "");
  out.str("");
  ASSERT_EQ(runDataTool({"read", dir, "--bible", "VulgTest", "--day", "2"}, out, err, environment),
            kExitOk);
  EXPECT_EQ(out.str(),
            "plan day 2 of 2: Gen 1; Ps 23:6 (VulgTest)\n\nPsalms 22\n\n"
            "  6 Surely goodness and mercy shall follow me.\n");
  EXPECT_EQ(err.str(), "tolvenar-data: VulgTest does not hold Genesis 1:1-1:31\n");

  // What is no Bible that read can show: one line, exit status 1, nothing shown.
  testing_support::writeFile((root / "mods.d/notes.conf").string(),
                             "[Notes]\nDataPath=./modules/comments/zcom/notes/\nModDrv=zCom\n"
                             "Description=Notes\n");
  testing_support::writeFile((root / "mods.d/locked.conf").string(),
                             "[Locked]\nDataPath=./modules/texts/ztext/vulgtest/\nModDrv=zText\n"
                             "CompressType=ZIP\nBlockType=BOOK\nCipherKey=\nDescription=Sold\n");
  testing_support::writeFile((root / "mods.d/gone.conf").string(),
                             "[Gone]\nDataPath=./modules/texts/ztext/gone/\nModDrv=zText\n"
                             "Description=Gone\n");
  const struct {
    const char* name;
    std::string says;
  } kRefusals[] = {
      {"notes",
       "tolvenar-data: Notes is a commentary, not a Bible; tolvenar-data bibles lists the "
       "Bibles\n"},
      {"locked",
       "tolvenar-data: Locked is locked: its key has not been entered (CipherKey in its .conf)\n"},
      {"gone", "tolvenar-data: Gone is damaged: its data folder is missing\n"},
      {"web", "tolvenar-data: no Bible named 'web' is installed\ntolvenar-data: installed: " +
                  std::string(haveBibleProgram() ? "bible-kjv, " : "") +
                  "Gone, Locked, VulgTest\n"},
  };
  for (const auto& refusal : kRefusals) {
    out.str("");
    err.str("");
    EXPECT_EQ(
        runDataTool({"read", dir, "--bible", refusal.name, "--day", "1"}, out, err, environment),
        kExitProblems);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), refusal.says);
  }
}

}  // namespace
}  // namespace datatool
