// The data tool's command line on a real reading folder. Parts: the arguments (separated by code
// 0; "@" at the start of one stands for the folder), "splift.pas", "readings", "marker" (a
// missing part is an absent file), the clock's date ("mm-dd-yyyy"; none gives 03-10-2026), and
// flags (bit 0: a leftover of an interrupted write lies in the folder; bit 1: there is no
// folder; bit 2: standard output is a terminal).
//
// Whatever the command line: the status is 0, 1 or 2; nothing printed holds a control byte
// except the colours of a terminal; a wrong command line (2) prints nothing on standard output
// and changes nothing; a command that fails, or only reads, changes nothing but the leftovers it
// says it removed; a write that succeeds changes only the files it names, as it says (init the
// sample data, mark the marker the program writes). And the program itself, started in the
// folder afterwards, agrees: it shows the screen that show printed, and the reading that
// status, today or mark named.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/program_output.h"
#include "platform/scripted_backend.h"
#include "platform/system_date.h"
#include "platform/text.h"
#include "testing/files.h"
#include "testing/fixtures.h"
#include "testing/records.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/cli.h"
#include "tolvenar_data/commands.h"
#include "tolvenar_data/records.h"

namespace fs = std::filesystem;

namespace {

fs::path gSample;  // the sample data init copies
fs::path gWork;    // the current folder of every run; the reading folder is in it
constexpr const char* kLeftover = ".marker.new-fuzzfuzz";

std::string numberedReadings(const std::string& prefix) {
  std::string readings;
  for (int n = 1; n <= datatool::kRecordCount; ++n) {
    readings += testing_support::readingRecord(prefix + std::to_string(n % 150 + 1));
  }
  return readings;
}

// Every file and folder under `root`, by absolute path as the tool prints it (control bytes
// escaped): a file's bytes, "<folder>" or "->" and a link's target.
using Contents = std::map<std::string, std::string>;
Contents contentsOf(const fs::path& root) {
  Contents found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string shown = platform::escapeControls(path.string());
    if (it->is_symlink(ec)) {
      found[shown] = "-> " + fs::read_symlink(path, ec).string();
    } else if (it->is_directory(ec)) {
      found[shown] = "<folder>";
    } else {
      found[shown] = fuzz::readFile(path.string()).value_or("<unreadable>");
    }
  }
  return found;
}

// A printed path as the snapshot names it.
std::string absolute(const std::string& printed) {
  return (printed.starts_with("/") ? fs::path(printed)
                                   : fs::path(platform::escapeControls(gWork.string())) / printed)
      .lexically_normal()
      .string();
}

// The text without the colour sequences a terminal may be sent ("\e[" digits and ';', "m").
std::string withoutColours(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = i + 2;
      while (end < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == ';')) {
        ++end;
      }
      if (end < text.size() && text[end] == 'm') {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void expectPrintable(const std::string& text, const char* stream) {
  for (const std::string& line : testing_support::linesOf(text)) {
    FUZZ_EXPECT(platform::escapeControls(line) == line,
                std::string(stream) + " holds a control byte: " + fuzz::printable(line));
  }
}

// The paths a command's lines name after `lead` and before `end`.
std::set<std::string> namedPaths(const std::string& text, std::string_view lead,
                                 std::string_view end) {
  std::set<std::string> paths;
  for (const std::string& line : testing_support::linesOf(text)) {
    if (line.starts_with(lead)) {
      const std::size_t stop = line.rfind(end);
      if (stop != std::string::npos && stop > lead.size()) {
        paths.insert(absolute(line.substr(lead.size(), stop - lead.size())));
      }
    }
  }
  return paths;
}

// The day screen the program shows in `dir` on `date`, row by row as show prints it; nothing
// when its first screen is something else (the missing-data report, a failure).
std::optional<std::vector<std::string>> programScreen(const fs::path& dir,
                                                      const std::string& date) {
  if (::chdir(dir.c_str()) != 0) {
    return std::nullopt;
  }
  platform::ScriptedBackend backend;
  backend.typeWhenWaiting({platform::KeyCode(1, '\x1b')});
  try {
    testing_support::runProgram(backend, date);
  } catch (const platform::PlatformError&) {
  }
  if (::chdir(gWork.c_str()) != 0) {
    fuzz::fail("cannot go back to the working folder");
  }
  const platform::Grid* shown = nullptr;
  for (const platform::Grid& frame : backend.frames()) {
    if (fuzz::looksLikeDayScreen(frame)) {
      shown = &frame;
    }
  }
  if (shown == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> rows;
  for (int row = 1; row <= platform::kRows; ++row) {
    rows.emplace_back(platform::withoutTrailingBlanks(platform::rowText(*shown, row)));
  }
  return rows;
}

// The reading on a day screen, as the tool names it.
std::string screenReading(const std::vector<std::string>& rows) {
  const std::string& row = rows[16];
  const std::size_t at = row.find("BIBLE READING:  ");
  if (at == std::string::npos) {
    return "";
  }
  std::string reading = row.substr(at + 16);
  // The frame's side follows the reading.
  const std::size_t side = reading.find("\u2502");
  reading = reading.substr(0, side);
  return std::string(platform::withoutTrailingBlanks(reading));
}

// The text after `lead` on the line that starts with it, or nothing.
std::optional<std::string> lineAfter(const std::string& text, std::string_view lead) {
  for (const std::string& line : testing_support::linesOf(text)) {
    if (line.starts_with(lead)) {
      return line.substr(lead.size());
    }
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enterScratchDirectory();
  const fs::path scratch = fs::current_path();
  gSample = scratch / "sample";
  gWork = scratch / "work";
  fs::create_directories(gSample / "side-by-side");
  fs::create_directories(gWork);
  fuzz::writeFile((gSample / "splift.pas").string(),
                  testing_support::numberedDays(datatool::kRecordCount));
  fuzz::writeFile((gSample / "readings").string(), numberedReadings("Psalm "));
  fuzz::writeFile((gSample / "side-by-side/readings").string(), numberedReadings("Pair "));
  if (::chdir(gWork.c_str()) != 0) {
    fuzz::fail("cannot enter the working folder");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 6);
  const fs::path dir = gWork / "reading";
  std::vector<std::string> args;
  {
    const std::string line = parts[0].value_or("");
    std::size_t start = 0;
    while (start <= line.size()) {
      const std::size_t end = std::min(line.find('\0', start), line.size());
      std::string arg = line.substr(start, end - start);
      if (arg.starts_with("@")) {
        arg = dir.string() + arg.substr(1);
      }
      // Only the scratch folders: no way up or out of them.
      if (arg.starts_with("/") && !arg.starts_with(gWork.string())) {
        return -1;
      }
      if (arg.find("..") != std::string::npos) {
        return -1;
      }
      args.push_back(arg);
      start = end + 1;
    }
  }
  const int flags = parts[5] && !parts[5]->empty() ? static_cast<std::uint8_t>((*parts[5])[0]) : 0;

  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(gWork)) {
    fs::remove_all(entry.path(), ignored);
  }
  if ((flags & 2) == 0) {
    fs::create_directory(dir);
    fuzz::placeFile((dir / data::DayFileName).string(), parts[1]);
    fuzz::placeFile((dir / data::ReadingFileName).string(), parts[2]);
    fuzz::placeFile((dir / data::MarkerFileName).string(), parts[3]);
    if ((flags & 1) != 0) {
      fuzz::writeFile((dir / kLeftover).string(), "half a marker");
    }
  }

  // The clock's date, as the program's own date service takes it.
  std::string date = "03-10-2026";
  try {
    platform::resetSystemDate();
    platform::setSystemDate(parts[4].value_or(date));
    date = platform::getSystemDate();
  } catch (const platform::PlatformError&) {
  }

  datatool::ToolEnvironment environment;
  environment.sampleData = gSample;
  environment.today = date;
  // read on a terminal hands its text to a pager; elsewhere it prints it.
  environment.outIsTerminal = (flags & 4) != 0 && (args.empty() || args[0] != "read");

  const Contents before = contentsOf(gWork);
  std::ostringstream out;
  std::ostringstream err;
  const int status = datatool::runDataTool(args, out, err, environment);
  const Contents after = contentsOf(gWork);
  const std::string command = args.empty() ? "" : args[0];

  FUZZ_EXPECT(status == 0 || status == 1 || status == 2, "exit status " + std::to_string(status));
  expectPrintable(err.str(), "standard error");
  expectPrintable(environment.outIsTerminal ? withoutColours(out.str()) : out.str(),
                  "standard output");
  if (status == 2) {
    FUZZ_EXPECT(out.str().empty(), "a wrong command line printed on standard output");
    FUZZ_EXPECT(err.str().ends_with("--help'.\n"), "a wrong command line without its hint");
  }

  // What changed, and what the command says it changed.
  std::set<std::string> changed;
  for (const auto& [path, bytes] : before) {
    const auto found = after.find(path);
    if (found == after.end() || found->second != bytes) {
      changed.insert(path);
    }
  }
  for (const auto& [path, bytes] : after) {
    if (!before.contains(path)) {
      changed.insert(path);
    }
  }
  std::set<std::string> removed = namedPaths(out.str(), "removed ", ", left over");
  removed.merge(namedPaths(err.str(), "tolvenar-data: removed ", ", left over"));
  for (const std::string& path : removed) {
    FUZZ_EXPECT(fs::path(path).filename() == kLeftover && !after.contains(path),
                "named as a removed leftover: " + path);
    changed.erase(path);
  }
  const bool writes =
      command == "init" || command == "mark" || command == "build" || command == "dump";
  if (status != 0 || !writes) {
    FUZZ_EXPECT(changed.empty(), fuzz::printable(command) + " (status " + std::to_string(status) +
                                     ") changed " + *changed.begin());
  } else {
    const std::set<std::string> wrote = namedPaths(out.str(), "wrote ", " (");
    for (const std::string& path : changed) {
      const auto now = after.find(path);
      if (command == "mark") {
        FUZZ_EXPECT(fs::path(path).filename() == data::MarkerFileName, "mark changed " + path);
        const std::optional<std::string> marked = lineAfter(out.str(), "marked plan day ");
        if (now != after.end()) {
          FUZZ_EXPECT(marked.has_value(), "mark wrote a marker and does not say so");
          const int day = std::stoi(*marked);
          FUZZ_EXPECT(now->second == data::lastReadPlanDayText(day),
                      "mark wrote " + fuzz::printable(now->second) + " for plan day " +
                          std::to_string(day));
        } else {
          FUZZ_EXPECT(!marked.has_value(), "mark says it marked, but the marker is gone");
        }
      } else if (now != after.end() && now->second == "<folder>") {
        FUZZ_EXPECT(!before.contains(path), "a folder became something else: " + path);
      } else {
        FUZZ_EXPECT(wrote.contains(path), command + " changed what it does not name: " + path);
        const std::string name = fs::path(path).filename();  // a name the tool writes
        if (command == "init") {
          const bool sample =
              now->second == fuzz::readFile((gSample / name).string()) ||
              (name == data::ReadingFileName &&
               now->second == fuzz::readFile((gSample / "side-by-side" / name).string()));
          FUZZ_EXPECT(sample, "init wrote something else than the sample data: " + path);
        }
      }
    }
  }

  // The program started in the folder afterwards agrees with what the tool printed.
  const datatool::DataFiles files{fuzz::readFile((dir / data::DayFileName).string()),
                                  fuzz::readFile((dir / data::ReadingFileName).string()),
                                  fuzz::readFile((dir / data::MarkerFileName).string())};
  if (!files.days || !files.readings || !datatool::parseClockDate(date)) {
    return 0;
  }
  // A control code may draw anything anywhere, differently each time it is performed.
  for (const datatool::Problem& finding : datatool::checkDataFiles(files).findings) {
    if (finding.message.find("control code") != std::string::npos) {
      return 0;
    }
  }
  const bool onFolder = std::find(args.begin(), args.end(), dir.string()) != args.end();
  if (!onFolder || status != 0 || out.str().starts_with("Usage: ")) {
    return 0;
  }
  const std::optional<std::vector<std::string>> screen = programScreen(dir, date);
  const bool dated = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
                       return arg.starts_with("--date");
                     }) != args.end();
  std::optional<std::string> named;
  if (command == "show" && !dated && !environment.outIsTerminal) {
    FUZZ_EXPECT(screen.has_value(), "show printed a day screen, the program shows none");
    FUZZ_EXPECT(testing_support::linesOf(out.str()) == *screen,
                "show printed another screen than the program's");
  } else if (command == "status") {
    named = lineAfter(out.str(), "next reading: plan day ");
  } else if (command == "mark") {
    named = lineAfter(out.str(), "marked plan day ");
  } else if (command == "today" && !environment.outIsTerminal) {
    // Its last line, after the heading and the text, which may say anything.
    const std::vector<std::string> lines = testing_support::linesOf(out.str());
    FUZZ_EXPECT(!lines.empty() && lines.back().starts_with("plan day "),
                "today does not end with the plan day");
    named = lines.back().substr(9);
  }
  if (named && screen) {
    const std::size_t colon = named->find(": ");
    // Blanks at the end are not seen, and code 0 shows as one.
    const std::string reading(platform::withoutTrailingBlanks(
        colon == std::string::npos ? "" : std::string_view(*named).substr(colon + 2)));
    FUZZ_EXPECT(reading == screenReading(*screen), command + " names the reading '" + reading +
                                                       "', the program shows '" +
                                                       screenReading(*screen) + "'");
  }
  return 0;
}
