#include "platform/platform_error.h"

#include <iterator>
#include <string_view>

namespace platform {

unsigned locationNumber(const RaiseSite& where) {
  // Files that raise failures; a line number alone would be the same in two of them.
  static constexpr std::string_view kRaisingFiles[] = {"record_file.cpp", "console.cpp",
                                                       "system_date.cpp", "platform_error.cpp"};
  std::string_view file = where.file == nullptr ? "" : where.file;
  if (std::size_t slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  unsigned fileNumber = 9;  // any other file
  for (std::size_t i = 0; i < std::size(kRaisingFiles); ++i) {
    if (file == kRaisingFiles[i]) {
      fileNumber = static_cast<unsigned>(i + 1);
    }
  }
  return fileNumber * 10000 + where.line % 10000;
}

void raisePlatformError(int code, RaiseSite where) {
  throw PlatformError{code, 0, locationNumber(where)};
}

}  // namespace platform
