// Record files, as `tolvenar-data dump` and `check` read them: parts "splift.pas", "readings"
// and "marker" (a missing part is an absent file). Dump and check must agree with each other:
// what dumps builds back to the same bytes unless the check names why not, and what the check
// passes dumps unless only code 0 (shown as a blank, but not writable in a source) is in the way.
#include <cstdint>

#include "fuzz_support.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

namespace {

using datatool::Conversion;
using datatool::Problem;

bool contains(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

std::vector<Problem> findingsAbout(const datatool::CheckReport& report, const char* file) {
  std::vector<Problem> found;
  for (const Problem& finding : report.findings) {
    if (finding.file == file) {
      found.push_back(finding);
    }
  }
  return found;
}

// What build refuses of a dumped source, the check names: a text without a blank to break at,
// a fourth line too long, or a reading that read could not show (on the record build names; a
// source line is one past its record, for the header).
bool namesTheRefusal(const Problem& finding, const Problem& refusal) {
  return contains(finding.message, "no blank") || contains(finding.message, "fourth") ||
         (contains(finding.message, "plan day") && finding.record == refusal.line - 1);
}

void examine(const std::string& bytes, int recordLength,
             Conversion (*dump)(std::string_view, std::string_view),
             Conversion (*build)(std::string_view, std::string_view),
             const std::vector<Problem>& findings, const char* what) {
  const Conversion source = dump(what, bytes);
  const std::size_t records = bytes.size() / static_cast<std::size_t>(recordLength);
  const bool complete = bytes.size() % static_cast<std::size_t>(recordLength) == 0 &&
                        records == static_cast<std::size_t>(datatool::kRecordCount);
  if (source.problems.empty()) {
    FUZZ_EXPECT(!source.bytes.empty(), std::string(what) + ": dump gave no source");
    const Conversion again = build(what, source.bytes);
    if (again.problems.empty()) {
      FUZZ_EXPECT(again.bytes == bytes,
                  std::string(what) + ": dump and build changed the record bytes");
    } else if (complete) {
      bool named = false;
      for (const Problem& finding : findings) {
        named = named || namesTheRefusal(finding, again.problems[0]);
      }
      FUZZ_EXPECT(named, std::string(what) + ": a complete dumped file does not build (" +
                             datatool::formatProblem(again.problems[0]) +
                             ") but the check names no reason");
    }
  } else {
    FUZZ_EXPECT(source.bytes.empty(), std::string(what) + ": dump wrote despite problems");
  }
  if (complete && findings.empty() && !source.problems.empty()) {
    for (const Problem& problem : source.problems) {
      FUZZ_EXPECT(contains(problem.message, "code 0"),
                  std::string(what) + ": the check passes a file that dump refuses: " +
                      datatool::formatProblem(problem));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 3);
  const datatool::DataFiles files{parts[0], parts[1], parts[2]};
  const datatool::CheckReport report = datatool::checkDataFiles(files);
  for (const Problem& finding : report.findings) {
    FUZZ_EXPECT(!finding.message.empty() && !finding.file.empty() && finding.record >= 0 &&
                    finding.record <= datatool::kRecordCount,
                "a finding without a message, file or sound record number");
  }
  if (files.days) {
    examine(*files.days, datatool::kDayRecordLength, datatool::dumpDayFile, datatool::buildDayFile,
            findingsAbout(report, datatool::kDayFileName), "splift.pas");
  }
  if (files.readings) {
    examine(*files.readings, datatool::kReadingRecordLength, datatool::dumpReadingFile,
            datatool::buildReadingFile, findingsAbout(report, datatool::kReadingFileName),
            "readings");
  }
  return 0;
}
