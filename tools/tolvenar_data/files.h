// Whole-file reading and all-or-nothing writing for the data tool: the platform's, for the files
// the tool writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/safe_write.h"

namespace datatool {

// Larger than any data file or source can sensibly be; a bigger file is refused unread.
inline constexpr std::uintmax_t kMaxFileSize = 16u * 1024 * 1024;

// A path from outside as the tool prints it: control bytes escaped, a line break included.
std::string shown(const std::filesystem::path& path);

using platform::FileRead;
using platform::OutputFile;
using platform::Removal;
using platform::WriteOutcome;

// The file, refused unread when larger than kMaxFileSize.
FileRead readWholeFile(const std::filesystem::path& path);

// platform::writeFilesSafely for the files the tool writes: the data files and their sources.
WriteOutcome writeFilesSafely(const std::filesystem::path& dir,
                              const std::vector<OutputFile>& files, bool mayReplace,
                              bool mayReplaceEmpty = false);

// The temporary files that writes of this tool left in `dir` when they were cut short (by a
// signal, a crash, a power cut): regular files of its own naming, ".NAME.new-XXXXXXXX" and
// ".NAME.old-XXXXXXXX" for a file NAME it writes. None while a write is at work in `dir`.
std::vector<std::string> findLeftovers(const std::filesystem::path& dir);

// Removes the regular file `name` of `dir` (platform::removeRegularFile), and the leftovers of
// the tool's interrupted writes with it.
Removal removeRegularFile(const std::filesystem::path& dir, const std::string& name,
                          std::string& error, std::vector<std::string>& removedLeftovers);

}  // namespace datatool
