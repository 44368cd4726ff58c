/*
 * Makes a temporary folder, fills and enters it, and on destruction returns and deletes it.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first lets a failed write of buffered bytes show in the result.
  return static_cast<bool>(out.flush());
}

}  // namespace

PrivateFolder::PrivateFolder(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string pattern = (fs::temp_directory_path() / "tolvenar-show-XXXXXX").string();
  // mkdtemp puts the real name into `pattern`. On failure `dir_` stays empty, so the destructor
  // removes nothing.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return;
  }
  dir_ = pattern;
  previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  good_ = previous_ >= 0;
  for (const auto& [name, bytes] : files) {
    // After one failure the remaining files are skipped and the folder is not entered.
    good_ = good_ && writeFile(dir_ / name, bytes);
  }
  good_ = good_ && ::chdir(dir_.c_str()) == 0;
}

PrivateFolder::~PrivateFolder() {
  if (previous_ >= 0) {
    if (::fchdir(previous_) != 0) {
      std::abort();  // the caller's folder is gone from under it
    }
    ::close(previous_);
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

}  // namespace platform
