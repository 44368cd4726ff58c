// The record sources, as `tolvenar-data build` reads them: whatever a source holds, building
// either fails with located problems or gives complete record files that dump back to a source
// building the same bytes, and that the check finds nothing wrong with.
#include <cstdint>

#include "fuzz_support.h"
#include "tolvenar_data/check.h"
#include "tolvenar_data/records.h"
#include "tolvenar_data/source.h"

namespace {

using datatool::Conversion;

void expectSoundProblems(const Conversion& conversion, const char* what) {
  FUZZ_EXPECT(conversion.bytes.empty(), std::string(what) + ": bytes made despite problems");
  for (const datatool::Problem& problem : conversion.problems) {
    FUZZ_EXPECT(!problem.message.empty() && problem.line >= 0 && problem.column >= 0,
                std::string(what) + ": a problem without a message or place");
  }
}

// Dumping what was built and building that again gives the same bytes.
void expectRoundTrip(const std::string& bytes,
                     Conversion (*dump)(std::string_view, std::string_view),
                     Conversion (*build)(std::string_view, std::string_view), const char* what) {
  const Conversion source = dump("records", bytes);
  FUZZ_EXPECT(source.problems.empty(),
              std::string(what) + ": built records do not dump: " +
                  (source.problems.empty() ? "" : source.problems[0].message));
  const Conversion again = build("source", source.bytes);
  FUZZ_EXPECT(again.problems.empty(),
              std::string(what) + ": dumped source does not build: " +
                  (again.problems.empty() ? "" : again.problems[0].message));
  FUZZ_EXPECT(again.bytes == bytes, std::string(what) + ": build, dump, build changed the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 2);
  datatool::DataFiles files;
  if (parts[0]) {
    const Conversion days = datatool::buildDayFile("days.tsv", *parts[0]);
    if (days.problems.empty()) {
      FUZZ_EXPECT(days.bytes.size() ==
                      static_cast<std::size_t>(datatool::kRecordCount * datatool::kDayRecordLength),
                  "days: not a complete splift.pas");
      expectRoundTrip(days.bytes, datatool::dumpDayFile, datatool::buildDayFile, "days");
      files.days = days.bytes;
    } else {
      expectSoundProblems(days, "days");
    }
  }
  if (parts[1]) {
    const Conversion readings = datatool::buildReadingFile("readings.tsv", *parts[1]);
    if (readings.problems.empty()) {
      FUZZ_EXPECT(readings.bytes.size() == static_cast<std::size_t>(datatool::kRecordCount *
                                                                    datatool::kReadingRecordLength),
                  "readings: not a complete readings file");
      expectRoundTrip(readings.bytes, datatool::dumpReadingFile, datatool::buildReadingFile,
                      "readings");
      files.readings = readings.bytes;
    } else {
      expectSoundProblems(readings, "readings");
    }
  }
  // What build accepts, the check passes: findings may only be about a file that was not built.
  const datatool::CheckReport report = datatool::checkDataFiles(files);
  for (const datatool::Problem& finding : report.findings) {
    const bool aboutBuilt = (finding.file == datatool::kDayFileName && files.days) ||
                            (finding.file == datatool::kReadingFileName && files.readings);
    FUZZ_EXPECT(!aboutBuilt,
                "check finds fault with a built file: " + datatool::formatProblem(finding));
  }
  return 0;
}
