// The program's entry: argument handling, the terminal, and the exit status of every end but two:
// an ending signal in the program's own work and a crash signal, which the terminal part's
// handler ends after giving the terminal back.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/program_output.h"
#include "screen/day_screen.h"
#include "shell/shell.h"
#include "terminal/terminal_backend.h"
#include "terminal/terminal_check.h"

namespace {

constexpr const char* kUsage =
    "Usage: tolvenar [-h | --help | --version]\n"
    "\n"
    "Shows today's daily text and the next reading of your Bible-reading plan.\n"
    "Run it in the directory that holds \"splift.pas\" and \"readings\".\n"
    "\n"
    "Keys:  Left/Right  previous/next day of this year\n"
    "       PgUp        back to today\n"
    "       Ins         mark the shown reading as read (kept in \"marker\")\n"
    "       Esc         exit\n"
    "\n"
    "Sample data: " TOLVENAR_SAMPLE_DATA "\n";

// The licence lines as the data tool's --version has them (and the LICENSE file).
constexpr const char* kVersion = "tolvenar " TOLVENAR_VERSION
                                 "\n"
                                 "Copyright (c) 2026 the TOLVENAR developers\n"
                                 "MIT licence, for the code and the data files alike.\n";

// After the missing-data report, which names neither, where the data is and how to set it up.
constexpr const char* kNoDataHint =
    "tolvenar: no data here; the sample data is in " TOLVENAR_SAMPLE_DATA
    "; set up a reading folder with: tolvenar-data init DIR\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      return platform::printAndFinish("tolvenar", kUsage) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      return platform::printAndFinish("tolvenar", kVersion) ? 0 : 1;
    }
    std::fprintf(stderr, "tolvenar: unexpected argument '%s'\nTry 'tolvenar --help'.\n",
                 platform::escapeControls(argv[1]).c_str());
    return 2;
  }
  // Checked before any file is touched: without a terminal there is nobody to show the day to.
  if (!terminal::standardStreamsAreTerminals()) {
    std::fputs("tolvenar: standard input and output must be a terminal\n", stderr);
    return 1;
  }

  std::unique_ptr<platform::ConsoleBackend> backend = terminal::makeTerminalBackend();
  platform::console().attach(*backend);
  try {
    shell::runProgram();
  } catch (const platform::ProgramEnd& end) {
    if (screen::MissingData != 0) {
      std::fputs(kNoDataHint, stderr);
    }
    return end.status;
  } catch (const terminal::TerminalUnusable& unusable) {
    std::fprintf(stderr, "tolvenar: %s\n", unusable.what());
    return 1;
  } catch (const std::exception& unexpected) {
    backend->restore();
    std::fprintf(stderr, "tolvenar: internal error: %s\n", unexpected.what());
    return 70;
  }
  return 0;
}
