#include "tolvenar_data/files.h"

#include <fstream>
#include <random>
#include <system_error>

namespace datatool {

namespace fs = std::filesystem;

FileRead readWholeFile(const fs::path& path) {
  FileRead result;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec && status.type() != fs::file_type::not_found) {
    // A file that cannot be looked at (a symbolic link loop, a directory without access) is
    // there but unreadable; taking it for missing would hide the fault.
    result.exists = true;
    result.error = ec.message();
    return result;
  }
  if (!fs::exists(status)) {
    return result;
  }
  result.exists = true;
  if (!fs::is_regular_file(status)) {
    result.error = "not a regular file";
    return result;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    result.error = ec.message();
    return result;
  }
  if (size > kMaxFileSize) {
    result.error = "too large (" + std::to_string(size) + " bytes)";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot be opened for reading";
    return result;
  }
  result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    result.error = "cannot be read";
    result.bytes.clear();
  }
  return result;
}

std::string writeFilesReplacing(const fs::path& dir,
                                const std::vector<std::pair<std::string, std::string>>& files) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    return dir.string() + ": cannot create the directory" + (ec ? ": " + ec.message() : "");
  }
  std::random_device random;
  const std::string suffix = ".new-" + std::to_string(random() % 1000000);
  std::vector<fs::path> temporaries;
  auto discard = [&temporaries] {
    for (const fs::path& path : temporaries) {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  };
  for (const auto& [name, bytes] : files) {
    const fs::path temporary = dir / ("." + name + suffix);
    temporaries.push_back(temporary);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
    }
    if (!out) {
      discard();
      return (dir / name).string() + ": cannot be written";
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    fs::rename(temporaries[i], dir / files[i].first, ec);
    if (ec) {
      discard();
      return (dir / files[i].first).string() + ": cannot be replaced: " + ec.message();
    }
  }
  return {};
}

}  // namespace datatool
