// Whole-file reading and all-or-nothing writing for the data tool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datatool {

// Larger than any data file or source can sensibly be; a bigger file is refused unread.
inline constexpr std::uintmax_t kMaxFileSize = 16u * 1024 * 1024;

struct FileRead {
  bool exists = false;
  std::string bytes;
  std::string error;  // set when the file exists but cannot be read
};
FileRead readWholeFile(const std::filesystem::path& path);

// Writes every file in `dir` (created when missing): each is written beside its final name
// and renamed over it only when all were written, so no file is ever left half-written.
// Gives the error message, empty on success.
std::string writeFilesReplacing(const std::filesystem::path& dir,
                                const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace datatool
