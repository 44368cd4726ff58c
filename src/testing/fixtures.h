// Test support: a temporary working directory, data records, and running the whole program on a
// scripted console.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/platform_error.h"
#include "platform/scripted_backend.h"
#include "platform/system_date.h"
#include "shell/shell.h"

namespace testing_support {

// A fresh directory that is the current directory for the life of the object.
class TempDir {
 public:
  TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvenar-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

inline std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

// One 200-byte record of "splift.pas".
inline std::string dayRecord(std::string_view text, std::string_view heading) {
  return padded(text, 160) + padded(heading, 40);
}

// One 20-byte record of "readings".
inline std::string readingRecord(std::string_view reference) {
  return padded(reference, 20);
}

// A "splift.pas" of `count` records and a "readings" of `count` records, each naming its number.
inline void writeNumberedDataFiles(int count = 366) {
  std::string days;
  std::string readings;
  for (int n = 1; n <= count; ++n) {
    days += dayRecord("Text of day " + std::to_string(n) + ".", "Heading " + std::to_string(n));
    readings += readingRecord("Reading " + std::to_string(n));
  }
  writeFile("splift.pas", days);
  writeFile("readings", readings);
}

// Runs the whole program on a scripted console on the given date ("mm/dd/yyyy"); gives the exit
// status.
inline int runProgram(platform::ScriptedBackend& backend, std::string_view date) {
  shell::resetProgramState();
  platform::resetSystemDate();
  platform::setSystemDate(date);
  platform::console().reset();
  platform::console().attach(backend);
  try {
    shell::runProgram();
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
}

}  // namespace testing_support
