// Where the tool finds the sample data, today's date and its terminal.
#include "tolvenar_data/environment.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/system_date.h"

#ifndef TOLVENAR_SAMPLE_DATA_DIR
#define TOLVENAR_SAMPLE_DATA_DIR "/usr/local/share/tolvenar"
#endif
#ifndef TOLVENAR_SWORD_HELPER
#define TOLVENAR_SWORD_HELPER ""
#endif
#ifndef TOLVENAR_BUILD_DIR
#define TOLVENAR_BUILD_DIR ""
#endif

namespace datatool {

namespace fs = std::filesystem;

namespace {

// The installed sample data, unless this very program is the one in the build folder it was
// built in: then the data built beside it, so a build can be tried before it is installed.
// The build folder when this very program is the one built there; empty otherwise.
fs::path ownBuildDir() {
  std::error_code ec;
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  if (!ec && *TOLVENAR_BUILD_DIR != '\0') {
    const fs::path buildDir = fs::canonical(TOLVENAR_BUILD_DIR, ec);
    if (!ec && self.parent_path() == buildDir) {
      return buildDir;
    }
  }
  return {};
}

fs::path sampleDataDir() {
  const fs::path buildDir = ownBuildDir();
  return buildDir.empty() ? fs::path(TOLVENAR_SAMPLE_DATA_DIR) : buildDir / "demo";
}

// The helper beside the tool in its build folder, or where the install puts it; empty when
// this build has none.
fs::path bibleHelper() {
  if (*TOLVENAR_SWORD_HELPER == '\0') {
    return {};
  }
  const fs::path buildDir = ownBuildDir();
  return buildDir.empty() ? fs::path(TOLVENAR_SWORD_HELPER) : buildDir / "tolvenar-sword";
}

// Whether the locale's character set is UTF-8, by the program's own test; asked of a locale
// object, so that the tool's own locale stays "C".
bool utf8Locale() {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) {
    return false;  // a locale that is not there: the program's setlocale leaves it "C" too
  }
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  ::freelocale(locale);
  return utf8;
}

}  // namespace

ToolEnvironment systemEnvironment() {
  ToolEnvironment environment;
  environment.sampleData = sampleDataDir();
  environment.today = platform::getSystemDate();
  environment.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  struct winsize size {};
  if (environment.outIsTerminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0) {
    environment.columns = size.ws_col;
  }
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  environment.colourOff = (noColour != nullptr && *noColour != '\0') ||
                          (term != nullptr && std::string_view(term) == "dumb");
  const char* pager = std::getenv("PAGER");
  environment.pager = pager != nullptr ? pager : "";
  environment.utf8 = utf8Locale();
  const char* bible = std::getenv("TOLVENAR_BIBLE");
  environment.bible = bible != nullptr ? bible : "";
  environment.bibleHelper = bibleHelper();
  return environment;
}

}  // namespace datatool
