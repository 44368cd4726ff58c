// today and read: the day and its reading beyond the screen, for a login profile and for
// reading the passage itself.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>

#include "data/data_files.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "screen/day_screen.h"
#include "tolvenar_data/bible_modules.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/module_text.h"
#include "tolvenar_data/passage.h"
#include "tolvenar_data/programs.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/wrap.h"

namespace datatool {

namespace fs = std::filesystem;

namespace {

std::string folderName(const fs::path& dir) {
  return dir == "." ? "the current folder" : shown(dir);
}

// Terminal colours, only ever around the tool's own text or glyphs made from data.
struct Style {
  bool on = false;
  std::string operator()(const char* sequence, const std::string& text) const {
    return on ? "\x1b[" + std::string(sequence) + "m" + text + "\x1b[0m" : text;
  }
};

constexpr const char* kDateColour = "93";         // yellow, as on the screen
constexpr const char* kHeadingColour = "1";       // bold
constexpr const char* kHighlightedColour = "91";  // light red, the screen's highlight
constexpr const char* kReadingColour = "1";

}  // namespace

int runToday(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  std::ostream& err = context.err;
  // A folder not set up yet is no failure: a login profile may run this before there is one.
  if (const std::optional<std::string> barrier = folderBarrierText(dir)) {
    err << "tolvenar-data: " << *barrier << '\n';
    return kExitOk;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "tolvenar-data: " << folderName(dir) << " is not a folder; tolvenar-data init "
        << shellWord(dir.string()) << " sets up a reading folder\n";
    return kExitOk;
  }
  DataFiles files;
  if (!readDataFiles(dir, files, err)) {
    return kExitProblems;
  }
  for (const auto& [name, bytes] :
       {std::pair{kDayFileName, &files.days}, std::pair{kReadingFileName, &files.readings}}) {
    if (!*bytes || (*bytes)->empty()) {
      err << "tolvenar-data: " << folderName(dir) << " is no reading folder yet (" << name
          << (*bytes ? " is empty" : " is missing") << "); tolvenar-data init "
          << shellWord(dir.string()) << " sets it up\n";
      return kExitOk;
    }
  }
  const std::optional<CivilDate> date = parseClockDate(context.environment.today);
  if (!date) {
    err << "tolvenar-data: the clock does not give a date from 1988 to 2099\n";
    return kExitProblems;
  }
  // The day and the plan day as the program's start-up takes them.
  const MarkerReading marker = readMarker(files.marker);
  const int dayOfYear = setProgramDay(*date, marker.next);
  const std::string record = recordOf(files.days, dayOfYear, kDayRecordLength);
  const std::string_view text = std::string_view(record).substr(0, kTextWidth);
  const std::string_view headingField = std::string_view(record).substr(kTextWidth);
  const std::optional<std::string> reading = readingOf(files.readings, marker.next);
  if (isAbsentField(headingField) || !reading) {
    err << "tolvenar-data: " << shown(dir / (reading ? kDayFileName : kReadingFileName))
        << " does not hold "
        << (reading ? "day " + std::to_string(dayOfYear)
                    : "plan day " + std::to_string(marker.next))
        << "; tolvenar would report missing data\n";
    return kExitProblems;
  }
  const data::ShownHeading heading = data::findHighlightMark(headingField);

  const Style style{context.environment.outIsTerminal && !context.environment.colourOff};
  const screen::DateBlock shownDate = screen::shownDateBlock();
  std::ostream& out = context.out;
  out << style(kDateColour, shownDate.weekday + ", " + shownDate.date) << " (day " << dayOfYear
      << ")\n";
  // Trimmed after the glyphs are made: code 0 shows as a blank and goes with the blanks.
  const std::string headingText(
      platform::withoutTrailingBlanks(platform::cp437TextUtf8(heading.text)));
  if (!headingText.empty()) {
    out << style(kHeadingColour, headingText) << '\n';
  }
  if (command.has("--text")) {
    const std::string words = platform::cp437TextUtf8(text);
    for (const std::string& line : wrapText(words, context.environment.columns)) {
      out << (heading.Highlighted ? style(kHighlightedColour, line) : line) << '\n';
    }
  }
  out << "plan day " << marker.next << " of " << planLength(*files.readings)
      << (reading->empty() ? "" : ": " + style(kReadingColour, *reading)) << '\n';
  return kExitOk;
}

namespace {

std::optional<int> planDayOption(const std::string& text) {
  int value = 0;
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= 1 && value <= kRecordCount ? std::optional<int>(value) : std::nullopt;
}

// The bible program's first line of complaint, printable.
std::string firstLine(const std::string& text) {
  return printableAscii(std::string_view(text).substr(0, text.find('\n')));
}

}  // namespace

namespace {

bool isBibleKjv(const std::string& name) {
  return name.size() == std::string_view(kBibleKjvName).size() &&
         std::equal(name.begin(), name.end(), kBibleKjvName, [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
         });
}

int showText(const std::string& text, Context& context);

}  // namespace

int runRead(const Command& command, Context& context) {
  const fs::path dir = command.operands[0];
  std::ostream& err = context.err;
  if (command.has("--list")) {
    return listBibles(false, context);
  }
  std::optional<int> day;
  if (const auto given = command.options.find("--day"); given != command.options.end()) {
    day = planDayOption(given->second);
    if (!day) {
      return usageError("--day takes a plan day from 1 to " + std::to_string(kRecordCount) +
                            ", not '" + given->second + "'",
                        "read", err);
    }
  }
  if (!requireDirectory(dir, err)) {
    return kExitProblems;
  }
  DataFiles files;
  if (!readDataFiles(dir, files, err)) {
    return kExitProblems;
  }
  if (!files.readings) {
    err << "tolvenar-data: " << shown(dir / kReadingFileName) << ": not found; tolvenar-data init "
        << shellWord(dir.string()) << " sets up a reading folder\n";
    return kExitProblems;
  }
  const int planDay = day ? *day : readMarker(files.marker).next;
  const std::optional<std::string> reading = readingOf(files.readings, planDay);
  if (!reading) {
    err << "tolvenar-data: " << shown(dir / kReadingFileName) << " does not hold plan day "
        << planDay << '\n';
    return kExitProblems;
  }
  const std::string named = planDayName(planDay, *reading);
  const ParsedReference parsed = parseReference(*reading);
  if (!parsed.error.empty()) {
    err << "tolvenar-data: " << readingFault(planDay, *reading) << '\n';
    return kExitProblems;
  }

  const std::string header = "plan day " + std::to_string(planDay) + " of " +
                             std::to_string(planLength(*files.readings)) + ": " + *reading;
  std::string bibleName = context.environment.bible;
  if (const auto chosen = command.options.find("--bible"); chosen != command.options.end()) {
    if (chosen->second.empty()) {
      return usageError("--bible takes the name of a Bible (tolvenar-data bibles lists them)",
                        "read", err);
    }
    bibleName = chosen->second;
  }
  if (bibleName.empty() && !haveBibleProgram()) {
    bibleName = defaultBible(context.environment,
                             askHelper(context.environment.bibleHelper, {"list"}).answer.modules);
    if (bibleName.empty()) {
      err << "tolvenar-data: no Bible text is installed: install the package bible-kjv or "
             "sword-text-kjv (tolvenar-data bibles lists what is installed)\n";
      return kExitProblems;
    }
  }
  std::string text;
  if (!bibleName.empty() && !isBibleKjv(bibleName)) {
    if (const std::optional<int> status =
            readModule(bibleName, parsed.passages, header, context, text)) {
      return *status;
    }
    return showText(text, context);
  }

  std::vector<std::string> argv = {"bible", "-l0"};  // -l0: one line a verse
  for (const Passage& passage : parsed.passages) {
    argv.push_back(bibleArgument(passage));
  }
  const ProgramRun bible = runCollecting(argv, context.environment.bibleWaits);
  if (bible.ending != 0) {
    return kExitProblems;  // the tool ends by the signal, and has nothing more to say
  }
  if (bible.startError == ENOENT) {
    err << "tolvenar-data: the King James text is not installed: install the package bible-kjv\n";
    return kExitProblems;
  }
  if (bible.startError != 0) {
    err << "tolvenar-data: bible cannot be started: " << std::strerror(bible.startError) << '\n';
    return kExitProblems;
  }
  std::string asked;
  for (std::size_t i = 2; i < argv.size(); ++i) {
    asked += (i > 2 ? " " : "") + argv[i];
  }
  if (bible.overran) {
    err << "tolvenar-data: bible " << asked << " printed more than " << kMaxOutput / (1024 * 1024)
        << " MB, more than the whole Bible\n";
    return kExitProblems;
  }
  if (bible.stalled || bible.overtime) {
    const Waits& waits = context.environment.bibleWaits;
    err << "tolvenar-data: bible " << asked
        << (bible.stalled ? std::string(bible.out.empty() ? " printed nothing for "
                                                          : " printed nothing more for ") +
                                secondsText(waits.quiet)
                          : " had not finished after " + secondsText(waits.whole))
        << " and was stopped\n";
    return kExitProblems;
  }
  if (bible.status != 0 || !bible.err.empty()) {
    err << "tolvenar-data: bible " << asked << " failed"
        << (bible.signal != 0   ? " (signal " + std::to_string(bible.signal) + ")"
            : bible.status != 0 ? " (exit status " + std::to_string(bible.status) + ")"
                                : "")
        << (bible.err.empty() ? "" : ": " + firstLine(bible.err)) << '\n';
    return kExitProblems;
  }
  if (const std::string wrong = checkPrinted(bible.out, parsed.passages); !wrong.empty()) {
    err << "tolvenar-data: " << named << ", asked for as " << asked << ": " << wrong << '\n';
    return kExitProblems;
  }

  // bible prints no heading above Genesis 1 begun after its first verse; the reader gets one.
  const std::string firstHeading =
      bible.out.starts_with(' ') ? "\n" + std::string(bibleBooks()[0].printedName) + " 1\n\n" : "";
  text = layOutPassage(header + "\n" + firstHeading + bible.out, context.environment.columns,
                       context.environment.utf8);
  return showText(text, context);
}

namespace {

// The passage through the pager on a terminal, plainly elsewhere.
int showText(const std::string& text, Context& context) {
  std::ostream& err = context.err;
  if (!context.environment.outIsTerminal) {
    context.out << text;
    return kExitOk;
  }
  context.out.flush();
  const std::string& pagerCommand = context.environment.pager;
  const ProgramRun pager = runPager(pagerCommand, text);
  if (pager.ending != 0) {
    return kExitProblems;  // the pager has ended; the tool ends by the signal
  }
  if (pager.startError == ENOENT && pagerCommand.empty()) {
    context.out << text;  // no less: the text as it is
    return kExitOk;
  }
  const std::string pagerName = pagerCommand.empty() ? "less" : pagerCommand;
  if (pager.startError != 0) {
    err << "tolvenar-data: the pager '" << pagerName
        << "' cannot be started: " << std::strerror(pager.startError) << '\n';
    return kExitProblems;
  }
  if (pager.status != 0) {
    err << "tolvenar-data: the pager '" << pagerName << "' failed"
        << (pager.signal != 0 ? " (signal " + std::to_string(pager.signal) + ")"
                              : " (exit status " + std::to_string(pager.status) + ")")
        << '\n';
    return kExitProblems;
  }
  return kExitOk;
}

}  // namespace

}  // namespace datatool
